#include "platform/files/notice.hpp"

#include <cstdio>

namespace platform {
namespace {

// Until the start-up sets its own: the line as it is.
void PlainNotice(const std::string& line) {
    std::fputs((kNoticePrefix + line + "\n").c_str(), stderr);
}
NoticeSink g_notice = PlainNotice;

}  // namespace

void SetNoticeSink(NoticeSink sink) { g_notice = sink != nullptr ? sink : PlainNotice; }

void Notice(const std::string& line) { g_notice(line); }

}  // namespace platform
