# Run at every build (cmake -P): writes OUTPUT, the C++ file that embeds the
# built page PAGE, or PLACEHOLDER while the page has not been built. The
# file is rewritten only when the chosen page or its content changed.
if(EXISTS "${PAGE}")
  set(PAGE_SOURCE "${PAGE}")
else()
  set(PAGE_SOURCE "${PLACEHOLDER}")
endif()
file(SHA256 "${PAGE_SOURCE}" PAGE_DIGEST)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
