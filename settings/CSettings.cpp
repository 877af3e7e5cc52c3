#include "settings/CSettings.h"

#include <QString>
#include <cstring>
#include <optional>
#include <string>

#include "desktop/currentdir.h"
#include "desktop/messagebox.h"

CSettings::CSettings() : m_bReady(false) {
    std::memset(&m_data, 0, sizeof m_data);
    // A directory too long for the record could not name the settings file either.
    const std::optional<std::string> startDir = desktop::ReadCurrentDirectory();
    if (!startDir || startDir->size() >= sizeof m_data.szStartDir) {
        desktop::ShowAppMessage(nullptr, QStringLiteral("起動ディレクトリ読み出し失敗"));
        return;
    }
    std::memcpy(m_data.szStartDir, startDir->c_str(), startDir->size() + 1);
    if (!LoadFile()) {
        SetDefault();
        SaveFile();
    }
    m_bReady = true;
}

// A store that never became ready holds no settings worth keeping, so it leaves the file alone.
CSettings::~CSettings() {
    if (m_bReady) {
        SaveFile();
    }
}

bool CSettings::SetDefault() {
    m_data.nTailLines = 100;
    m_data.nLeft = 0;
    m_data.nTop = 0;
    m_data.nRight = 640;
    m_data.nBottom = 480;
    m_data.crBack = 0x00FFFFFF;
    m_data.crText = 0x00000000;
    m_data.crLineNo = 0x00000000;
    m_data.crKeyword = 0x000000FF;
    m_data.bFilter = 0;
    std::memset(m_data.szKeyword, 0, sizeof m_data.szKeyword);
    m_data.nFontSize = 10;
    return true;
}

SETTINGS_DATA CSettings::GetData() const { return m_data; }

void CSettings::SetData(SETTINGS_DATA data) { m_data = data; }
