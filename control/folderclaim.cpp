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

} // namespace

QString FolderClaim::otherComputerIn(const QByteArray &claim, const QString &here)
{
    const QList<QByteArray> lines = claim.split('\n');
    bool isPid = false;
    if (lines.size() < 3 || lines[0].toLongLong(&isPid) <= 0 || !isPid)
        return QString();
    // The name is compared as it is, every character of it: a computer's name may itself
    // end in CR. Only a claim file edited on Windows, which ends its lines in CR LF, may
    // have one CR more than the name.
    const QString named = QString::fromUtf8(lines[2]).left(255);
    if (named == here || named == here + u'\r')
        return QString();
    // Kept as the file has it: the message writes out what would not print.
    return named;
}

QString FolderClaim::whyFolderUnwritable() const
{
    if (!m_failure)
        return QString();
    const QString folder = folderOf(m_path);
    switch (m_failure->failure) {
    case SystemFailure::ReadOnlyDisk:
        return QStringLiteral("она на диске, где ничего нельзя менять");
    case SystemFailure::AccessDenied:
    case SystemFailure::NotPermitted:
        // A folder on the way that the player may not enter is told as it is.
        if (folderBarring(m_path).isEmpty() && isFolder(folder) && !mayWriteInFolder(folder))
            return QStringLiteral("у вас нет прав менять в ней файлы");
        return QString();
    default:
        return QString();
    }
}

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
        if (const QString named = otherComputerIn(old, here); !named.isEmpty()) {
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
