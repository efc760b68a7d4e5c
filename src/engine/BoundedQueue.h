#pragma once

#include <cstddef>
#include <vector>

// A fixed-capacity ring of pointers; the owner holds the lock (the pipeline's one queue mutex)
// and its condition variable. Never grows: a full ring is the pipeline's signal to skip.
template <typename T> class BoundedRing {
public:
    explicit BoundedRing(size_t capacity = 8) : m_items(capacity) {}
    bool empty() const { return m_count == 0; }
    bool full() const { return m_count == m_items.size(); }
    size_t size() const { return m_count; }
    size_t capacity() const { return m_items.size(); }
    bool push(T item) {
        if (full())
            return false;
        m_items[(m_head + m_count) % m_items.size()] = item;
        ++m_count;
        return true;
    }
    T pop() {
        T item = m_items[m_head];
        m_head = (m_head + 1) % m_items.size();
        --m_count;
        return item;
    }

private:
    std::vector<T> m_items;
    size_t m_head = 0, m_count = 0;
};
