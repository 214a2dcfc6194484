// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Mounts for tests that need a real full disk or a read-only folder. Mounting needs root.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include "testsystem.h"

// Runs a program to its end; true when it succeeded.
inline bool runProgram(const QString &program, const QStringList &arguments)
{
    return lork::test::runToEnd(program, arguments, 10000);
}

// A mount that is undone when the test ends, passed or failed.
class Mount
{
public:
    bool mount(const QStringList &arguments, const QString &target)
    {
        m_target = target;
        m_mounted = runProgram(QStringLiteral("mount"), arguments + QStringList{target});
        return m_mounted;
    }
    bool remount(const QString &options)
    {
        return runProgram(QStringLiteral("mount"), {QStringLiteral("-o"), options, m_target});
    }
    ~Mount()
    {
        if (m_mounted)
            runProgram(QStringLiteral("umount"), {m_target});
    }

private:
    QString m_target;
    bool m_mounted = false;
};

// Makes a folder read-only until the end of the test. Root writes into any folder whatever
// its permissions, so for root the folder is bind-mounted read-only onto itself; for others
// its permissions are taken away.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(path)
        , m_permissions(QFile::permissions(path))
    {
        if (!lork::test::whyNoReadOnlyFolders().isEmpty()) {
            m_readOnly = false;
        } else if (lork::test::isSuperUser()) {
            m_readOnly = m_mount.mount({QStringLiteral("--bind"), path}, path)
                && m_mount.remount(QStringLiteral("remount,bind,ro"));
        } else {
            m_readOnly = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
            m_changedPermissions = m_readOnly;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_changedPermissions)
            QFile::setPermissions(m_path, m_permissions);
    }

    // False when this machine did not let the test make it read-only.
    bool isReadOnly() const { return m_readOnly; }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    Mount m_mount;
    bool m_readOnly = false;
    bool m_changedPermissions = false;
};
