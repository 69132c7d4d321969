#pragma once

#include <QObject>
#include <QPointer>
#include <cstddef>

// A guarded pointer to a QObject of class T (null once the object is destroyed, as QPointer),
// usable where T is only declared: such code can hold it, test it and hand it on as a QObject.
// Setting it, reading it as a T* and dereferencing it need T complete, so a header can name the
// class of an object that lives at a higher level without including it.
template <class T>
class DeclaredPointer {
 public:
  DeclaredPointer() = default;
  DeclaredPointer(std::nullptr_t) {}
  DeclaredPointer(T* object) : _object(object) {}
  DeclaredPointer& operator=(T* object) {
    _object = object;
    return *this;
  }
  DeclaredPointer& operator=(std::nullptr_t) {
    _object.clear();
    return *this;
  }

  T* data() const { return static_cast<T*>(_object.data()); }
  T* operator->() const { return data(); }
  T& operator*() const { return *data(); }
  operator T*() const { return data(); }

  // The object as a QObject, for code that knows only the declaration of T.
  QObject* object() const { return _object.data(); }
  bool isNull() const { return _object.isNull(); }
  explicit operator bool() const { return !_object.isNull(); }

 private:
  QPointer<QObject> _object;
};
