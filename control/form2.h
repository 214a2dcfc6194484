// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The register: the values of the game that outlive one click and are not handle states.
// Every value is kept as text, the way the game reads and writes it.
#pragma once

#include <QString>

#include <array>

namespace lork {

class Form2
{
public:
    static constexpr int kSlotCount = 10;

    // The difficulty level, "1", "2" or "3".
    const QString &che() const { return m_che; }
    void setChe(const QString &text) { m_che = text; }

    // Slot 1 to 10 of the move record: the turns drawn by the last reverse deal.
    const QString &cif(int slot) const { return m_cif.at(slot - 1); }
    void setCif(int slot, const QString &text) { m_cif.at(slot - 1) = text; }

    // The digit the random deal drew last.
    const QString &numerok() const { return m_numerok; }
    void setNumerok(const QString &text) { m_numerok = text; }

private:
    QString m_che = QStringLiteral("3");
    std::array<QString, kSlotCount> m_cif = initialRecord();
    QString m_numerok = QStringLiteral("0");

    static std::array<QString, kSlotCount> initialRecord()
    {
        std::array<QString, kSlotCount> record;
        record.fill(QStringLiteral("0"));
        return record;
    }
};

} // namespace lork
