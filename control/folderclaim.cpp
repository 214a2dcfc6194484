// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "folderclaim.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSysInfo>

#include <utility>

namespace lork {

namespace {

// What the claim passes over on purpose leaves a trace here for a developer, silent unless
// QT_LOGGING_RULES asks for it ("lork.claim=true", or "lork.*=true" for the whole game).
Q_LOGGING_CATEGORY(lcClaim, "lork.claim", QtCriticalMsg)

// More than any claim file holds: a pid, a name and a computer's name.
constexpr qint64 kMaxClaimBytes = 1024;

// The computer a claim file names, or nothing when the file is empty or cannot be read
// as a claim. Kept as the file has it: the message writes out what would not print.
QString computerNamedIn(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    bool isPid = false;
    if (lines.size() < 3 || lines[0].toLongLong(&isPid) <= 0 || !isPid)
        return QString();
    // A claim file edited on Windows may end its lines in CR LF; the CR is no part of the name.
    const QByteArray name = lines[2].endsWith('\r') ? lines[2].chopped(1) : lines[2];
    return QString::fromUtf8(name).left(255);
}

} // namespace

FolderClaim::FolderClaim(QString path)
    : m_path(std::move(path))
{
}

FolderClaim::~FolderClaim()
{
    // The file goes while it is still locked, so that no other copy can lock it in the
    // moment before it is gone; and only while the name leads to it, since a claim file
    // removed by hand may have been made anew by another copy that plays now.
    // One that cannot go does no harm: the next copy finds its lock free.
    if (auto error = m_file.removeIfStillAt(m_path))
        qCWarning(lcClaim).noquote() << "the claim file" << m_path << "was not removed:"
                                     << error->reason();
}

QString FolderClaim::failure() const
{
    if (!m_failure)
        return QString();
    // The claim file is made where the board is saved, so a folder the player may not
    // write into is named as the board's save would name it.
    return reasonAt(*m_failure, m_path, FileUse::Writing);
}

QByteArray FolderClaim::contents(qint64 pid, const QString &computer)
{
    // The same lines as QLockFile writes, so that either can read the other's claim.
    return QByteArray::number(pid) + "\nlork\n" + computer.toUtf8() + '\n';
}

FolderClaim::Result FolderClaim::claim()
{
    if (m_file.isOpen())
        return Result::Held;
    m_otherComputer.clear();
    m_failure.reset();
    SystemFile file;
    bool heldElsewhere = false;
    if (auto error = SystemFile::openLocked(m_path, file, heldElsewhere)) {
        if (heldElsewhere)
            return Result::HeldElsewhere;
        m_failure = error;
        return Result::Unclaimable;
    }

    // The lock is free, so no copy runs on this computer. A copy on another computer that
    // shares the folder may hold a lock this computer never sees, so a claim that names
    // another computer is left alone.
    QByteArray old;
    const QString here = QSysInfo::machineHostName();
    if (!file.readUpTo(kMaxClaimBytes, old)) {
        const QString named = computerNamedIn(old);
        if (!named.isEmpty() && named != here) {
            m_otherComputer = named;
            return Result::HeldByAnotherComputer;
        }
    }
    // A claim that cannot be written is still held by its lock, which is what keeps a
    // second copy here out; only another computer could not read it.
    if (auto error = file.rewrite(contents(QCoreApplication::applicationPid(), here)))
        qCWarning(lcClaim).noquote() << "the claim file" << m_path << "was not written:"
                                     << error->reason();
    m_file = std::move(file);
    return Result::Held;
}

} // namespace lork
