// Records the message boxes shown while a test runs, answering each with OK.
#pragma once

#include "platform/user/user.h"

#include <string>
#include <vector>

struct ShownMessage {
    HWND owner;
    std::u16string text;
    bool hasCaption;
    UINT type;
};

inline std::vector<ShownMessage>& ShownMessages() {
    static std::vector<ShownMessage> shown;
    return shown;
}

inline int RecordMessage(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    ShownMessages().push_back({owner, text ? text : u"", caption != nullptr, type});
    return IDOK;
}

// The one message the decoder shows when packed data is refused.
inline bool ShowedBufferError() {
    const auto& shown = ShownMessages();
    return shown.size() == 1 && shown[0].owner == nullptr &&
           shown[0].text == u"UnCompress() buffer error!" && !shown[0].hasCaption &&
           shown[0].type == MB_OK;
}
