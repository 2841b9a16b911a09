#pragma once
// RefArray<T>: an array of counted references. New elements are null, copying
// an element adds a reference and removing one releases it.
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

template <class Type, class Allocator = MemAllocD>
class RefArray : public FindArray<Ref<Type>, Allocator> {
  using Base = FindArray<Ref<Type>, Allocator>;

public:
  using Base::Base;

  // Index of the element that refers to the object, or -1.
  int Find(const Type *object) const {
    for (int i = 0; i < this->Size(); ++i) {
      if ((*this)[i].GetRef() == object) return i;
    }
    return -1;
  }
};
