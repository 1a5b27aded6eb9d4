// A Batch graph on a fresh database: nodes made with their kind's functions from the kind
// table, ports linked under their operator as Batch makes them, and the standard output that
// Batch reports its own inconsistencies on, captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "action/batch_node.h"
#include "scene/coDatabase.h"

class BatchTest : public testing::Test {
 protected:
  void SetUp() override {
    CoDatabaseInit();
    db = CoDatabaseAllocate();
    ASSERT_NE(db, nullptr);
    root = CoDatabaseGetRoot(db);
  }
  void TearDown() override { CoDatabaseDispose(&db); }

  // A node of the kind with the kind's functions, not reset.
  CoNode* Make(int32_t code, const char* name = "n") {
    const BatchKind* kind = BatchGetKind(code);
    EXPECT_NE(kind, nullptr) << code;
    if (!kind) return nullptr;
    return BatchNodeAllocate(db, code, name, kind->read, kind->write, kind->fromUI, kind->toUI,
                             kind->reset, kind->process);
  }
  // An operator with the ports of its kind linked below it, in order, and all reset.
  CoNode* MakeWithPorts(int32_t code, const char* name) {
    CoNode* op = Make(code, name);
    const BatchKind* kind = BatchGetKind(code);
    for (int32_t i = 0; i < kind->portCount; ++i) {
      CoNode* port = Make(kind->ports[i].kind, kind->ports[i].name);
      EXPECT_EQ(CoNodeAddChild(op, port), 1);
      BatchGetBNode(port)->reset(BatchGetBNode(port), port);
    }
    if (BNode* b = BatchGetBNode(op); b->reset) b->reset(b, op);
    return op;
  }
  static BNode* B(const CoNode* node) { return BatchGetBNode(node); }

  void Capture() { testing::internal::CaptureStdout(); }
  static std::string Captured() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  CoDatabase* db = nullptr;
  CoNode* root = nullptr;
};
