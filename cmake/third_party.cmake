# The C libraries every layer builds on, as interface targets:
# quorvix::icu, quorvix::pcre2, quorvix::crypto, quorvix::expat.
#
# By default their static archives are linked in (but expat's, below), so that qx starts without
# resolving thousands of ICU and OpenSSL symbols at every run (it is started
# once per command in scripts). libc stays shared, which faketime relies on.

option(QUORVIX_STATIC_THIRD_PARTY "Link ICU, PCRE2, OpenSSL and expat statically" ON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-16)
find_package(OpenSSL REQUIRED)
find_package(EXPAT REQUIRED)
find_package(Threads REQUIRED)

function(quorvix_static_or_shared name shared_target)
  set(archives ${ARGN})
  set(paths)
  foreach(archive IN LISTS archives)
    find_library(${name}_${archive}_PATH NAMES lib${archive}.a)
    if(NOT ${name}_${archive}_PATH)
      set(paths)
      break()
    endif()
    list(APPEND paths ${${name}_${archive}_PATH})
  endforeach()
  add_library(quorvix_${name} INTERFACE)
  add_library(quorvix::${name} ALIAS quorvix_${name})
  if(QUORVIX_STATIC_THIRD_PARTY AND paths)
    get_target_property(includes ${shared_target} INTERFACE_INCLUDE_DIRECTORIES)
    if(includes)
      target_include_directories(quorvix_${name} SYSTEM INTERFACE ${includes})
    endif()
    target_link_libraries(quorvix_${name} INTERFACE ${paths} ${CMAKE_DL_LIBS} Threads::Threads)
  else()
    target_link_libraries(quorvix_${name} INTERFACE ${shared_target})
  endif()
endfunction()

quorvix_static_or_shared(icu PkgConfig::ICU icui18n icuuc icudata)
quorvix_static_or_shared(pcre2 PkgConfig::PCRE2 pcre2-16)
quorvix_static_or_shared(crypto OpenSSL::Crypto crypto)
# expat stays shared: it resolves few symbols at start, and a copy of it
# inside the programs would miss the system's security updates (Debian's
# lintian refuses a package that embeds it).
add_library(quorvix_expat INTERFACE)
add_library(quorvix::expat ALIAS quorvix_expat)
target_link_libraries(quorvix_expat INTERFACE EXPAT::EXPAT)
