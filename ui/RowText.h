#pragma once

#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

#include "tail/FollowBatch.h"

// The words of the rows the window makes of what the follower hands on.

// "[%.5d] ": what a line's row starts with, its number in at least five digits and a blank.
QString LineNumberText(std::int32_t number);

// The notice rows event leaves, in order, each "—— HH:MM:SS <what happened>" at time, without
// a line break.
QStringList NoticeRowTexts(const follow::Event& event, const QTime& time);
