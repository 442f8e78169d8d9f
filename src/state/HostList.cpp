/*
 * Settles whether a host list needs an order beside its records, and copies or compares lists in
 * reading order.
 */
#include "state/HostList.h"

#include <algorithm>

namespace varnu {

HostList::HostList(QList<AgentHost> records, std::vector<quint32> order)
    : m_records(std::move(records)) {
    Q_ASSERT(order.size() == std::size_t(m_records.size()));
    // An order that reads the records as they lie needs no order.
    quint32 next = 0;
    // {0, 1, 2} stores no order, while {2, 0, 1} is kept and makes `at(0)` read record 2.
    const bool asTheyLie =
        std::all_of(order.cbegin(), order.cend(), [&next](quint32 i) { return i == next++; });
    if (!asTheyLie)
        m_order = std::make_shared<const std::vector<quint32>>(std::move(order));
}

QList<AgentHost> HostList::toList() const {
    if (!m_order)
        return m_records;
    QList<AgentHost> out;
    out.reserve(size());
    for (const AgentHost& h : *this)
        out.append(h);
    return out;
}

bool operator==(const HostList& a, const HostList& b) {
    if (a.size() != b.size())
        return false;
    // Shared records under the same order object are equal without reading any; otherwise hosts
    // are compared as read, so lists laid out differently can still match.
    if (a.m_records.constData() == b.m_records.constData() && a.m_order == b.m_order)
        return true;
    return std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace varnu
