// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A working folder of the game's own for one test: pict/ with the two pictures.
#pragma once

#include "boarddigits.h"
#include "boardfile.h"
#include "gamepaths.h"
#include "handleboard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFolder
{
public:
    // The folder is made inside parent: the system's temporary folder unless a test needs
    // another disk (a tmpfs to be fast, a real disk for real fsyncs).
    explicit TestFolder(bool withPictures = true, const QString &parent = QDir::tempPath())
        : m_dir(parent + QStringLiteral("/lork-test-XXXXXX"))
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("pict")));
        if (withPictures) {
            for (const char *name : {"kol1.bmp", "kol2.bmp"}) {
                const QString picture = QStringLiteral("pict/") + QLatin1String(name);
                QVERIFY(QFile::copy(QStringLiteral(LORK_SOURCE_DIR "/") + picture,
                                    m_dir.filePath(picture)));
            }
        }
    }

    QString path() const { return m_dir.path(); }
    lork::GamePaths paths() const { return lork::GamePaths::inFolder(m_dir.path()); }
    QString boardPath() const { return paths().boardFile; }

    void writeBoardBytes(const QByteArray &bytes) const
    {
        QFile file(boardPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void writeBoard(const lork::Board &board) const
    {
        writeBoardBytes(lork::BoardFile::encode(board));
    }
    // The file as it is on disk; empty when there is none.
    QByteArray boardBytes() const
    {
        QFile file(boardPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    lork::Board savedBoard() const
    {
        lork::Board board;
        const auto error = lork::BoardFile(boardPath()).read(board);
        if (error)
            qWarning() << "board file unreadable:" << error->message();
        return board;
    }

private:
    QTemporaryDir m_dir;
};
