// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Closes every message box that comes up, with a click on its OK button, and keeps what
// it said.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

class BoxCloser : public QObject
{
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        int buttons;
        Qt::TextFormat format; // as the box's own label shows the text
        QFont textFont; // of the message itself
    };
    QList<Seen> seen;
    // Runs while each box is up, before it is closed: a test can look at the window then.
    std::function<void()> whileOpen;

    BoxCloser()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            seen.append({box->windowTitle(), box->text(), box->icon(),
                         int(box->buttons().size()),
                         label ? label->textFormat() : box->textFormat(),
                         label ? label->font() : QFont()});
            if (whileOpen)
                whileOpen();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        m_timer.start();
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Seen &s : seen)
            list << s.text;
        return list;
    }

private:
    QTimer m_timer;
};
