#pragma once

#include <string>

#include "tail/TEXTSTYLE.h"

// Where the follower's styled runs go: the end of a log view.
class RunSink {
  public:
    virtual ~RunSink() = default;

    // Appends text, bytes of the user's code page, at the end in the run's style.
    virtual void AppendText(std::string text, TEXTSTYLE style) = 0;
    // Appends mark, UTF-8 characters rather than log bytes, like AppendText.
    virtual void AppendMark(std::string_view mark, TEXTSTYLE style) = 0;
    // True when the last display line holds text and no line feed has ended it yet.
    virtual bool DisplayLineOpen() const = 0;
};
