/*
 * Polls a running scan on a timer and turns its byte counts into the bar's position. Watch starts
 * the clock and the timer, each tick goes to Update, and Stop drops the pointer, which has to
 * happen before the scan is destroyed.
 */
#include "ui/ScanProgress.h"

#include <algorithm>

#include "tail/BackgroundTailScan.h"

namespace {

constexpr int kPollMs = 100;
constexpr int kSteps = 1000;

}  // namespace

// A scan quicker than quietMs shows no bar, so that a small log opens without a flicker.
ScanProgress::ScanProgress(QWidget* parent, int quietMs)
    : QProgressBar(parent), m_quietMs(quietMs) {
    setObjectName(QStringLiteral("scanProgress"));
    setRange(0, kSteps);
    setTextVisible(false);
    setMaximumHeight(fontMetrics().height() / 2 + 4);
    hide();
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &ScanProgress::Update);
}

void ScanProgress::Watch(const BackgroundTailScan& scan) {
    m_pScan = &scan;
    m_elapsed.start();
    setValue(0);
    m_poll.start();
}

void ScanProgress::Stop() {
    m_pScan = nullptr;
    m_poll.stop();
    hide();
}

void ScanProgress::Update() {
    if (!m_pScan || m_elapsed.elapsed() < m_quietMs) return;
    // At least 1, so that a file of 0 bytes does not divide by zero. Capping done at total keeps
    // the value within kSteps: 300 of 1200 bytes gives 250.
    const std::uint64_t total = std::max<std::uint64_t>(1, m_pScan->FileByteCount());
    const std::uint64_t done = std::min(total, m_pScan->ScannedByteCount());
    setValue(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kSteps));
    show();
}
