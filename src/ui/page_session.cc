/*
 * Binds router_ to report_ and writer_ to bodies_, members constructed before them.
 */
#include "ui/page_session.h"

namespace quorvix::ui {

PageSession::PageSession(Launcher& launcher, bool alwaysSendInput)
    : bodies_(launcher.loop()),
      router_(launcher, report_),
      writer_(launcher, bodies_, alwaysSendInput) {}

}  // namespace quorvix::ui
