/*
 * Streams a pointer as one tagged record whose content the virtual read and write decide.
 */
#include "model/po_pointer.h"

PbError PoPointerBase::read(PoInput& in) {
  in >> id_;
  // Preset because >> leaves its target unchanged when the record has ended.
  int lock = lock_;
  in >> lock;
  lock_ = lock != 0;
  return 0;
}

PbError PoPointerBase::write(PoOutput& out, int) {
  out << id_;
  out << int(lock_);
  return 0;
}

PbError PoPointerBase::save(PoOutput& out, int withObject) {
  PoOutput rec(out, whatIs());
  write(rec, withObject);
  return 0;
}

PoOutput& operator<<(PoOutput& out, PoPointerBase& p) {
  p.save(out, 0);
  return out;
}

PoInput& operator>>(PoInput& in, PoPointerBase& p) {
  // Its destructor skips whatever read leaves unread.
  PoInput rec(in);
  p.read(rec);
  return in;
}
