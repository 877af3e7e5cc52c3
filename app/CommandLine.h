#pragma once

#include <string>
#include <vector>

namespace text {
class CodePage;
}

// What the program was asked for on its command line, once Qt has taken its own options
// (-platform, -display, -style, ...) out of it.
struct CommandLine {
    enum class Action {
        Run,            // start the window, with the files named
        Help,           // -h, --help
        Version,        // --version
        UnknownOption,  // any other argument that starts with '-', before "--"
    };
    Action action = Action::Run;
    // The files named, in their order, as bytes, as given: a relative one is taken from the
    // folder the program starts in.
    std::vector<std::string> files;
    // The option that was not understood, as given.
    std::string option;
};

// arguments: the program's name, then its arguments. Arguments are read in order: the first
// option decides, "--" makes every later argument a file name, and "-" alone is a file name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Whether line, read before Qt has taken its own options, is answered before Qt looks for a
// display: help, the version, and an option that is neither the program's nor one Qt or its
// Linux platforms take (-platform, -display, -style, ...), which only Qt can tell apart.
bool AnsweredBeforeQt(const CommandLine& line);

// What the program prints instead of starting, for every action but Run.
struct CommandLineReply {
    int exitStatus = 0;  // 0 for help and version, 2 for an unknown option
    bool toStandardError = false;
    std::string bytes;  // the text in codePage's bytes; an option's own bytes as given
};

// The reply to line, in Japanese when japanese is set and in English otherwise.
CommandLineReply ReplyTo(const CommandLine& line, bool japanese, const text::CodePage& codePage);

// Whether the user's language, the first one Qt reads from LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG (as for the texts of Qt's dialogs), is Japanese.
bool UserReadsJapanese();

// Writes ReplyTo(line) in the user's language and code page where it belongs; its exit status.
int PrintReply(const CommandLine& line);
