// Persistent pointers, which carry their target's identifier and re-attach to the live object
// after loading, and object servers, the registries of live objects through which they
// resolve. The system uses them for clips: PoPointer<MoClip> and PoServer<MoClip>.
#pragma once

#include <cstdint>

#include "model/po_base.h"
#include "model/po_container.h"
#include "model/po_stream.h"

class PoPointerBase {
 public:
  PoPointerBase() : id_(0) {}
  explicit PoPointerBase(const PbUId& id) : id_(id) {}
  PoPointerBase(const PoPointerBase&) = default;
  PoPointerBase& operator=(const PoPointerBase&) = default;

  virtual int whatIs() const { return ClassIdPoPointerBase; }
  virtual ~PoPointerBase() = default;
  virtual PbError read(PoInput& in);
  virtual PbError write(PoOutput& out, int withObject);

  PbError save(PoOutput& out, int withObject);
  const PbUId& id() const { return id_; }
  bool locked() const { return lock_ != 0; }

 protected:
  PbUId id_;
  int32_t lock_ = 0;
};

PoOutput& operator<<(PoOutput& out, PoPointerBase& p);
PoInput& operator>>(PoInput& in, PoPointerBase& p);

using PbResolution = int32_t;  // 0 automatic, any other value manual

class PoServerBase {
 public:
  virtual ~PoServerBase() = default;
  virtual void setResolution(PbResolution r) { resolution_ = r; }
  virtual PbResolution getResolution() const { return resolution_; }

 private:
  PbResolution resolution_ = 0;
};

// The registry of live objects of class T, keyed by identifier; it holds one reference on
// every registered object.
template <class T>
class PoServer : public PoServerBase {
 public:
  explicit PoServer(PbResolution r = 0) : registry_(FunctionCodeSortByUId) { setResolution(r); }
  ~PoServer() override { registry_.clear(); }

  virtual int registerObject(T* obj) { return obj ? registry_.insert(obj) : 0; }
  virtual int unregisterObject(T* obj) {
    if (!obj) return 0;
    obj->ref();
    registry_.remove(obj);
    return obj->unref();
  }
  virtual int unregisterUnusedObject(T* obj) {
    if (!obj) return 0;
    if (obj->nrefs() == 1) return unregisterObject(obj);
    return obj->nrefs();
  }
  virtual void unregisterAll() { registry_.clear(); }
  virtual T* lookup(const PbUId& id) {
    PoReference key(id);
    return static_cast<T*>(registry_.search(&key));
  }

 private:
  PoAvlTree registry_;
};

// A pointer to a persistent object of class T: unresolved (identifier only), resolved (the
// object held with one reference) or locked (never resolving until unlocked).
template <class T, int ClassId = ClassIdPoPointerMoClip>
class PoPointer : public PoPointerBase {
 public:
  PoPointer() = default;
  PoPointer(const PoPointer& o) : PoPointerBase(o), obj_(o.obj_) { if (obj_) obj_->ref(); }
  PoPointer(T& obj) : PoPointer(&obj) {}
  PoPointer(T* obj) : PoPointerBase(obj ? obj->who() : PbUId(0)), obj_(obj) {
    if (obj_) obj_->ref();
  }
  explicit PoPointer(const PbUId& id) : PoPointerBase(id) {}
  ~PoPointer() override { letGo(); }

  int whatIs() const override { return ClassId; }

  virtual void lock() {
    if (obj_) {
      id_ = obj_->who();
      letGo();
    }
    lock_ = 1;
  }
  virtual void unlock() { lock_ = 0; }
  virtual bool resolve() {
    if (obj_) return true;
    if (lock_ || !server_) return false;
    obj_ = server_->lookup(id_);
    if (!obj_) return false;
    obj_->ref();
    return true;
  }
  virtual bool autoResolve() const { return server_ && server_->getResolution() == 0; }

  PoPointer& operator=(const PoPointer& o) {
    if (this == &o) return *this;
    T* other = o.obj_;
    if (other) other->ref();
    id_ = o.id_;
    lock_ = o.lock_;
    letGo();
    obj_ = other;
    return *this;
  }
  T* operator->() { return target(); }
  T& operator*() { return *target(); }
  operator T*() { return target(); }

  PbError write(PoOutput& out, int withObject) override {
    if (resolve()) id_ = obj_->who();
    {
      PoOutput base(out, ClassIdPoPointerBase);
      PoPointerBase::write(base, withObject);
    }
    if (withObject) out.put(obj_);
    return 0;
  }

  PbError read(PoInput& in) override {
    {
      PoInput base(in);
      PoPointerBase::read(base);
    }
    if (!resolve()) {
      letGo();
      T* obj = nullptr;
      in >> obj;
      obj_ = obj;
      if (obj_ && server_) server_->registerObject(obj_);
    }
    return 0;
  }

  static void setServer(PoServer<T>* s) { server_ = s; }
  static PoServer<T>* server() { return server_; }
  // The held object, without resolving.
  T* held() const { return obj_; }

 private:
  T* target() {
    if (!obj_ && autoResolve()) resolve();
    return obj_;
  }
  void letGo() {
    T* obj = obj_;
    obj_ = nullptr;
    if (!obj) return;
    if (obj->unref() > 0 && server_) server_->unregisterUnusedObject(obj);
  }

  T* obj_ = nullptr;
  static inline PoServer<T>* server_ = nullptr;
};
