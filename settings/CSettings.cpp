#include "settings/CSettings.h"

#include <cstring>

CSettings::CSettings() : m_bReady(false) { std::memset(&m_data, 0, sizeof m_data); }

CSettings::~CSettings() = default;

bool CSettings::SetDefault() { return true; }

SETTINGS_DATA CSettings::GetData() const { return m_data; }

void CSettings::SetData(SETTINGS_DATA data) { m_data = data; }

bool CSettings::LoadFile() { return false; }

bool CSettings::SaveFile() { return false; }
