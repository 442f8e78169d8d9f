#pragma once

#include <QList>
#include <QtGlobal>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "wire/WireAgentHosts.h"

namespace varnu {

// Hosts in an order of their own: the records as they came, implicitly shared and never
// moved to be ordered, and beside them the order to read them in. A host's record is half a
// kilobyte; ordering a long list by moving its records would cost more than keying and
// sorting it together, once the list no longer fits in the cache. Reads go through the
// order: `list[0]` and the first host a range-for meets are the first in order.
class HostList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = AgentHost;
        using difference_type = std::ptrdiff_t;
        using pointer = const AgentHost*;
        using reference = const AgentHost&;

        const_iterator() = default;
        reference operator*() const { return m_list->at(m_at); }
        pointer operator->() const { return &m_list->at(m_at); }
        reference operator[](difference_type n) const { return m_list->at(m_at + n); }
        const_iterator& operator++() { return ++m_at, *this; }
        const_iterator operator++(int) { return {m_list, m_at++}; }
        const_iterator& operator--() { return --m_at, *this; }
        const_iterator operator--(int) { return {m_list, m_at--}; }
        const_iterator& operator+=(difference_type n) { return m_at += n, *this; }
        const_iterator& operator-=(difference_type n) { return m_at -= n, *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.m_at - b.m_at;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_at == b.m_at;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.m_at <=> b.m_at;
        }

    private:
        friend class HostList;
        const_iterator(const HostList* list, qsizetype at) : m_list(list), m_at(at) {}
        const HostList* m_list = nullptr;
        qsizetype m_at = 0;
    };
    using iterator = const_iterator;
    using value_type = AgentHost;
    using size_type = qsizetype;

    HostList() = default;
    // A list already in the order to read it in.
    HostList(QList<AgentHost> inOrder) : m_records(std::move(inOrder)) {}  // NOLINT: implicit
    HostList(std::initializer_list<AgentHost> inOrder) : m_records(inOrder) {}
    // `records` read in `order`, a permutation of their indexes.
    HostList(QList<AgentHost> records, std::vector<quint32> order);

    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    bool empty() const { return isEmpty(); }
    const AgentHost& at(qsizetype i) const {
        return m_records.at(m_order ? qsizetype((*m_order)[std::size_t(i)]) : i);
    }
    const AgentHost& operator[](qsizetype i) const { return at(i); }
    const AgentHost& first() const { return at(0); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The hosts in order, as a list of their own: copies every record not shared.
    QList<AgentHost> toList() const;
    // The same hosts in the same order, each record as `change` leaves it.
    template <class Change>
    HostList changed(Change change) const {
        HostList out = *this;
        for (AgentHost& h : out.m_records)
            change(h);
        return out;
    }

    // The same hosts in the same order.
    friend bool operator==(const HostList& a, const HostList& b);

private:
    QList<AgentHost> m_records;
    std::shared_ptr<const std::vector<quint32>> m_order;  // none: as the records lie
};

}  // namespace varnu
