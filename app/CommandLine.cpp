/*
 * Turns the program's arguments into one action with its file names, and makes the text printed
 * when that action is not to start the window. ParseCommandLine fills a CommandLine,
 * AnsweredBeforeQt judges from it whether the answer can come before Qt has read the arguments,
 * and PrintReply writes what ReplyTo builds. Parsing runs once before and once after Qt takes its
 * options, so one left to Qt the first time is reported as unknown if it is still there the second
 * time.
 */
#include "app/CommandLine.h"

#include <QLocale>
#include <QString>
#include <cstdio>
#include <functional>
#include <set>
#include <string_view>

#include "text/codepage.h"

namespace {

const char kProgram[] = "quorvel";

const char16_t kUsageEnglish[] =
    u"Usage: quorvel [OPTION]... [FILE]\n"
    u"Follows a growing text log. FILE, when given, is opened at start as if chosen in the\n"
    u"open dialog.\n"
    u"\n"
    u"  -h, --help     show this help and exit\n"
    u"      --version  show the version and exit\n"
    u"      --         end of the options: every later argument is a file name\n"
    u"\n"
    u"Qt's own options, such as -platform, -display and -style, are understood too.\n"
    u"Exit status: 0, or 2 for an option that is not understood.\n";

const char16_t kUsageJapanese[] =
    u"使い方: quorvel [オプション]... [ファイル]\n"
    u"追記され続けるログファイルを表示します。ファイルを指定すると、起動時に\n"
    u"ログファイルを開くダイアログで選んだときと同じように開きます。\n"
    u"\n"
    u"  -h, --help     この説明を表示して終了します\n"
    u"      --version  バージョンを表示して終了します\n"
    u"      --         オプションの終わり: 以降の引数はすべてファイル名です\n"
    u"\n"
    u"-platform、-display、-style など Qt のオプションも使えます。\n"
    u"終了ステータス: 0、解釈できないオプションのときは 2。\n";

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument.front() == '-';
}

// Whether argument may be one of the options that Qt 6 and its platforms on Linux take out of
// the command line before the program reads it, with one dash or two, a value after '=' or
// as the next argument.
bool MayBeQtOption(const std::string& argument) {
    // std::less<> lets contains() look up a string_view without building a std::string from it.
    static const std::set<std::string, std::less<>> kNames = {
        "display",       "dograb",          "geometry",    "icon",
        "name",          "nograb",          "platform",    "platformpluginpath",
        "platformtheme", "plugin",          "qdebug",      "qdevel",
        "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle",
        "reverse",       "session",         "style",       "stylesheet",
        "testability",   "title",           "visual",      "widgetcount",
    };
    std::string_view name(argument);
    // The argument must start with a dash, as IsOption has established for line.option; on an
    // empty one remove_prefix would be undefined.
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    // Without '=', find gives npos and substr keeps the whole name. "--platform=xcb" and
    // "-platform" both come down to "platform".
    return kNames.contains(name.substr(0, name.find('=')));
}

std::string Bytes(const text::CodePage& codePage, const char16_t* text) {
    return codePage.FromUnicode(QString::fromUtf16(text)).toStdString();
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || !IsOption(argument)) {
            line.files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else {
            if (argument == "-h" || argument == "--help") {
                line.action = CommandLine::Action::Help;
            } else if (argument == "--version") {
                line.action = CommandLine::Action::Version;
            } else {
                line.action = CommandLine::Action::UnknownOption;
                line.option = argument;
            }
            // Files named before the option are dropped: "a.log --help" gives Help with an empty
            // list.
            line.files.clear();
            return line;
        }
    }
    return line;
}

bool AnsweredBeforeQt(const CommandLine& line) {
    switch (line.action) {
        case CommandLine::Action::Run:
            return false;
        case CommandLine::Action::Help:
        case CommandLine::Action::Version:
            return true;
        case CommandLine::Action::UnknownOption:
            // For "-platform xcb a.log" parsing stops at "-platform", which is in the set, so the
            // answer is false and Qt gets to read it first.
            return !MayBeQtOption(line.option);
    }
    return false;
}

CommandLineReply ReplyTo(const CommandLine& line, bool japanese, const text::CodePage& codePage) {
    CommandLineReply reply;
    switch (line.action) {
        case CommandLine::Action::Run:
            break;
        case CommandLine::Action::Help:
            reply.bytes = Bytes(codePage, japanese ? kUsageJapanese : kUsageEnglish);
            break;
        case CommandLine::Action::Version:
            reply.bytes = "Quorvel " QUORVEL_VERSION "\n";
            break;
        case CommandLine::Action::UnknownOption:
            reply.exitStatus = 2;
            reply.toStandardError = true;
            // The option is joined in between the converted pieces, not passed through QString, so
            // bytes that are invalid in the code page come out unchanged.
            reply.bytes =
                std::string(kProgram) +
                Bytes(codePage,
                      japanese ? u": 解釈できないオプションです: '" : u": unknown option '") +
                line.option + "'\n" +
                Bytes(codePage, japanese ? u"使い方は 'quorvel --help' で表示されます。\n"
                                         : u"Try 'quorvel --help' for more information.\n");
            break;
    }
    return reply;
}

bool UserReadsJapanese() {
    // value(0) gives an empty string when the list is empty, so the answer is then false. Only the
    // start is compared, so "ja-JP" counts as well as "ja".
    return QLocale::system().uiLanguages().value(0).startsWith(QLatin1String("ja"));
}

int PrintReply(const CommandLine& line) {
    const CommandLineReply reply = ReplyTo(line, UserReadsJapanese(), text::CodePage::User());
    std::FILE* stream = reply.toStandardError ? stderr : stdout;
    // The length is passed explicitly, so the output does not depend on a terminating null.
    std::fwrite(reply.bytes.data(), 1, reply.bytes.size(), stream);
    std::fflush(stream);
    return reply.exitStatus;
}
