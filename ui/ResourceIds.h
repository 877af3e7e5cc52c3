#pragma once

// Numbers of the windows, menu, commands and controls. Every widget and menu action is named
// after its job (see ObjectName) and carries its number as the property kIdProperty, so tests
// and tools can find it by either.

#include <QObject>
#include <QString>
#include <QVariant>

namespace ids {

inline constexpr int kIcon = 128;
inline constexpr int kMainDialog = 102;
inline constexpr int kMenu = 129;
inline constexpr int kSettingsDialog = 136;
inline constexpr int kVersionDialog = 138;

// Menu commands of the main window.
inline constexpr int kFileOpen = 130;
inline constexpr int kExit = 131;
inline constexpr int kFileClose = 132;
inline constexpr int kFont = 133;
inline constexpr int kSetting = 134;
inline constexpr int kVersion = 137;
inline constexpr int kClear = 139;
inline constexpr int kTopmost = 140;

// Controls.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kLogView = 1002;
inline constexpr int kBackColorButton = 1005;
inline constexpr int kLineNoColorButton = 1006;
inline constexpr int kTextColorButton = 1007;
inline constexpr int kTextSample = 1008;
inline constexpr int kLineNoSample = 1009;
inline constexpr int kTailLinesEdit = 1010;
inline constexpr int kKeywordList = 1011;
inline constexpr int kKeywordEntry = 1012;
inline constexpr int kAddButton = 1013;
inline constexpr int kDeleteButton = 1014;
inline constexpr int kKeywordColorButton = 1015;
inline constexpr int kKeywordSample = 1016;
inline constexpr int kFilterCheck = 1017;
inline constexpr int kKeywordGroup = 1018;
inline constexpr int kFontSizeGroup = 1019;
inline constexpr int kFontSizeEdit = 1020;
inline constexpr int kVersionText = 1021;

// The property that holds a widget's or action's number.
inline constexpr char kIdProperty[] = "resourceId";

// The objectName of the window, menu, command or control numbered id: what it is for
// ("logView", "okButton"); empty for a number that names none of them.
inline QString ObjectName(int id) {
    switch (id) {
        case kMainDialog:
            return QStringLiteral("mainWindow");
        case kMenu:
            return QStringLiteral("mainMenu");
        case kSettingsDialog:
            return QStringLiteral("settingsDialog");
        case kVersionDialog:
            return QStringLiteral("versionDialog");
        case kFileOpen:
            return QStringLiteral("openLogCommand");
        case kExit:
            return QStringLiteral("exitCommand");
        case kFileClose:
            return QStringLiteral("closeLogCommand");
        case kFont:
            return QStringLiteral("fontCommand");
        case kSetting:
            return QStringLiteral("settingsCommand");
        case kVersion:
            return QStringLiteral("versionCommand");
        case kClear:
            return QStringLiteral("clearCommand");
        case kTopmost:
            return QStringLiteral("topmostCommand");
        case kOk:
            return QStringLiteral("okButton");
        case kCancel:
            return QStringLiteral("cancelButton");
        case kLogView:
            return QStringLiteral("logView");
        case kBackColorButton:
            return QStringLiteral("backColorButton");
        case kLineNoColorButton:
            return QStringLiteral("lineNoColorButton");
        case kTextColorButton:
            return QStringLiteral("textColorButton");
        case kTextSample:
            return QStringLiteral("textSample");
        case kLineNoSample:
            return QStringLiteral("lineNoSample");
        case kTailLinesEdit:
            return QStringLiteral("tailLinesEdit");
        case kKeywordList:
            return QStringLiteral("keywordList");
        case kKeywordEntry:
            return QStringLiteral("keywordEntry");
        case kAddButton:
            return QStringLiteral("addButton");
        case kDeleteButton:
            return QStringLiteral("deleteButton");
        case kKeywordColorButton:
            return QStringLiteral("keywordColorButton");
        case kKeywordSample:
            return QStringLiteral("keywordSample");
        case kFilterCheck:
            return QStringLiteral("filterCheck");
        case kKeywordGroup:
            return QStringLiteral("keywordGroup");
        case kFontSizeGroup:
            return QStringLiteral("fontSizeGroup");
        case kFontSizeEdit:
            return QStringLiteral("fontSizeEdit");
        case kVersionText:
            return QStringLiteral("versionText");
        default:
            return {};
    }
}

// Gives object the objectName and the number of id.
inline void Name(QObject* object, int id) {
    object->setObjectName(ObjectName(id));
    object->setProperty(kIdProperty, id);
}

}  // namespace ids
