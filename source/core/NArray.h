// NArray and NNamedArray: the engine's growable arrays. They grow by a fixed
// step (never doubling), zero-fill new storage and never own their elements
// unless one of the explicit clean-up operations is called.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T, int N = 0>
class NArray {
    static_assert(std::is_trivially_copyable_v<T>, "NArray moves its slots with memcpy");

public:
    NArray() = default;
    NArray(const NArray&) = delete;
    NArray& operator=(const NArray&) = delete;
    virtual ~NArray() { std::free(data); }

    virtual void setGrowBy(int step) { growBy = step > 0 ? step : 1; }

    // Opens a slot at index. Slots between the old count and index, and the
    // opened slot itself, are zeroed so no stale element can be freed twice.
    void insertAt(int index)
    {
        if (index < 0)
            return;
        if (index >= capacity || count >= capacity) {
            int newCapacity = capacity + growBy;
            while (index >= newCapacity)
                newCapacity += growBy;
            T* grown = static_cast<T*>(std::calloc(static_cast<size_t>(newCapacity), sizeof(T)));
            if (data) {
                if (index < count) {
                    copySlots(grown, data, index);
                    copySlots(grown + index + 1, data + index, count - index);
                } else {
                    copySlots(grown, data, count);
                }
                std::free(data);
            }
            data = grown;
            capacity = newCapacity;
        } else if (index < count) {
            std::memmove(static_cast<void*>(data + index + 1), data + index,
                         sizeof(T) * static_cast<size_t>(count - index));
        }
        const int oldCount = count;
        count = (count + 1 > index + 1) ? count + 1 : index + 1;
        if (index >= oldCount) {
            std::memset(static_cast<void*>(data + oldCount), 0,
                        sizeof(T) * static_cast<size_t>(index + 1 - oldCount));
        } else {
            std::memset(static_cast<void*>(data + index), 0, sizeof(T));
        }
    }

    T append(T p)
    {
        insertAt(count);
        data[count - 1] = p;
        return p;
    }

    void setAt(int index, T p)
    {
        if (index < 0)
            return;
        if (index >= count)
            insertAt(index);
        data[index] = p;
    }

    void addUnique(T p)
    {
        for (int i = 0; i < count; i++)
            if (data[i] == p)
                return;
        append(p);
    }

    // The vacated slot past the new end is zeroed (a later deleteAll over a
    // regrown count must not see the moved element twice).
    T removeAt(int index)
    {
        if (index < 0 || index >= count)
            return T{};
        T p = data[index];
        std::memmove(static_cast<void*>(data + index), data + index + 1,
                     sizeof(T) * static_cast<size_t>(count - index - 1));
        count--;
        std::memset(static_cast<void*>(data + count), 0, sizeof(T));
        return p;
    }

    T swapRemove(int index)
    {
        if (index < 0 || index >= count)
            return T{};
        T p = data[index];
        if (index != count - 1)
            data[index] = data[count - 1];
        count--;
        std::memset(static_cast<void*>(data + count), 0, sizeof(T));
        return p;
    }

    void deleteAll()
    {
        static_assert(std::is_pointer_v<T>);
        for (int i = 0; i < count; i++) {
            delete data[i];
            data[i] = nullptr;
        }
        count = 0;
    }

    void freeAll()
    {
        static_assert(std::is_pointer_v<T>);
        for (int i = 0; i < count; i++) {
            delete[] data[i];
            data[i] = nullptr;
        }
        count = 0;
    }

    // Elements with a virtual destructor: delete through the base pointer.
    void destroyAll() { deleteAll(); }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    int count = 0;
    int growBy = 10;
    int capacity = 0;
    T* data = nullptr;

private:
    static void copySlots(T* to, const T* from, int n)
    {
        if (n > 0)
            std::memcpy(static_cast<void*>(to), from, sizeof(T) * static_cast<size_t>(n));
    }
};

// Records whose `name` member is an interned pointer; lookup is by identity,
// so a text that was never interned is simply absent.
template <typename P>
class NNamedArray : public NArray<P, 0> {
public:
    P find(const char* name) const
    {
        for (int i = 0; i < this->count; i++)
            if (this->data[i] && this->data[i]->name == name)
                return this->data[i];
        return nullptr;
    }
};
