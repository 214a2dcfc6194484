// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A lock window without a window: it records what the logic shows, in order.
#pragma once

#include "handleboard.h"
#include "lockwindow.h"

#include <QList>
#include <QStringList>

#include <functional>

struct FakeLockWindow : lork::LockWindow {
    struct Shown {
        int handle;
        lork::HandleState state;
        QImage picture;
    };

    QString counter = QStringLiteral("0");
    lork::Board showing = lork::openingPattern(); // the state each handle shows now
    QList<Shown> shown;
    QStringList messages;
    QStringList countersAtMessages;
    QList<lork::Board> boardsAtMessages;
    QStringList announcements; // what a screen reader was given to say, in order
    QList<qsizetype> announcementsAtMessages; // how many had been said when each message came
    // Runs each time the logic sets the counter, with the new text: a test can change the
    // game's files there, in the middle of a deal.
    std::function<void(const QString &)> onCounterSet;

    QPointF handlePosition(int handle) const override
    {
        const lork::GridPlace place = lork::kGrid.at(handle - 1);
        return QPointF(place.left, place.top);
    }
    void showState(int handle, lork::HandleState state, const QImage &picture) override
    {
        shown.append({handle, state, picture});
        showing.at(handle - 1) = state;
    }
    QString counterText() const override { return counter; }
    void setCounterText(const QString &text) override
    {
        counter = text;
        if (onCounterSet)
            onCounterSet(text);
    }
    void showMessage(const QString &text) override
    {
        messages << text;
        countersAtMessages << counter;
        boardsAtMessages << showing;
        announcementsAtMessages << announcements.size();
    }
    void announce(const QString &text) override { announcements << text; }

    QList<int> shownHandles() const
    {
        QList<int> handles;
        for (const Shown &s : shown)
            handles << s.handle;
        return handles;
    }
};
