#pragma once

#include "settings/SettingsData.h"

// The settings store: the one keeper of the settings record, created at start-up and deleted at
// shutdown. Construction captures the current directory and loads Quorvel.ini from it (or writes
// the defaults there); destruction of a ready store writes the record back.
class CSettings {
  public:
    CSettings();
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Every field but szStartDir takes its built-in default. Always true.
    bool SetDefault();
    // A copy of the whole record.
    SETTINGS_DATA GetData() const;
    // Replaces the whole record, szStartDir and the window rectangle included.
    void SetData(SETTINGS_DATA data);

    // Fills the record from the file: a key it does not hold gives the built-in default, a
    // number out of its range the nearest value in it (lines 0 to kMaxTailLines, a font size
    // kMinFontSize to kMaxFontSize, colours cut to kColorBits). False when the file is missing
    // or has no complete window rectangle (the record may then hold part of what was read).
    bool LoadFile();
    // Replaces the five sections in one write of the file; false, after the warning
    // "設定ファイルが作成できませんでした" with the file's path and the system's reason on a line
    // of its own, when the file cannot be created or written.
    bool SaveFile();

    bool m_bReady;         // the record was loaded or set to the defaults: destruction saves it
    SETTINGS_DATA m_data;  // the record
};
