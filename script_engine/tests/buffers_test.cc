// Byte buffers between native memory and script values.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using poly_buffers = ContextTest;

// Walks through the size query, the copy and the refused argument combinations on one five-byte
// buffer.
TEST_F(poly_buffers, ByteBufferCopiesNativeBytes) {
  char bytes[5] = {1, 2, 3, 4, 5};
  poly_value buffer = nullptr;
  ASSERT_EQ(poly_create_byte_buffer(thread_, context_, bytes, sizeof(bytes), &buffer), poly_ok);
  bytes[0] = 9;  // the value keeps its own copy
  bool is_buffer = false;
  ASSERT_EQ(poly_value_is_buffer(thread_, buffer, &is_buffer), poly_ok);
  EXPECT_TRUE(is_buffer);

  // A null destination with size 0 is the query form: it copies nothing and reports the size
  // needed.
  size_t size = 0;
  ASSERT_EQ(poly_value_as_byte_buffer(thread_, buffer, nullptr, 0, &size), poly_ok);
  EXPECT_EQ(size, 5u);
  // The sixth byte is a guard. 42 is '*', which the comparison below expects to find untouched
  // after a five-byte copy.
  char out[6] = {0, 0, 0, 0, 0, 42};
  EXPECT_EQ(poly_value_as_byte_buffer(thread_, buffer, out, 4, &size), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Provided buffer is too small to hold the data.");
  // A refused copy must not have written a part of the data: the first byte is still 0, not 1.
  EXPECT_EQ(out[0], 0);
  ASSERT_EQ(poly_value_as_byte_buffer(thread_, buffer, out, 5, &size), poly_ok);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(out, 6), std::string("\1\2\3\4\5*", 6));
  // Null is accepted only together with size 0; here a size of 3 claims room that does not exist.
  EXPECT_EQ(poly_value_as_byte_buffer(thread_, buffer, nullptr, 3, &size), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Non zero buffer size passed along with nullptr");
  EXPECT_EQ(poly_value_as_byte_buffer(thread_, buffer, out, 5, nullptr), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "result must be not be null");

  // The fresh buffer's position is at its end: nothing to read, no room to write.
  char read[5] = {7, 7, 7, 7, 7};
  // With nothing left to read, the call still succeeds and leaves the destination alone, so
  // success by itself does not mean that bytes arrived.
  ASSERT_EQ(poly_read_from_byte_buffer(thread_, context_, buffer, read, sizeof(read)), poly_ok);
  EXPECT_EQ(read[0], 7);
  // Zero bytes fit even into a full buffer, while the single byte of the next call does not.
  EXPECT_EQ(poly_write_to_byte_buffer(thread_, context_, buffer, bytes, 0), poly_ok);
  EXPECT_EQ(poly_write_to_byte_buffer(thread_, context_, buffer, bytes, 1), poly_generic_failure);
  EXPECT_EQ(poly_read_from_byte_buffer(thread_, context_, buffer, nullptr, 5),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "data must be not be null");
}

// Covers the edges of creation: an empty buffer, a null source and a size that is too large.
TEST_F(poly_buffers, CreationArguments) {
  const char byte = 'x';
  poly_value buffer = nullptr;
  ASSERT_EQ(poly_create_byte_buffer(thread_, context_, &byte, 0, &buffer), poly_ok);
  // Starts at 1 so that the expected 0 proves that the call wrote the size.
  size_t size = 1;
  ASSERT_EQ(poly_value_as_byte_buffer(thread_, buffer, nullptr, 0, &size), poly_ok);
  EXPECT_EQ(size, 0u);
  // The source pointer is required even when there is nothing to copy from it.
  EXPECT_EQ(poly_create_byte_buffer(thread_, context_, nullptr, 0, &buffer), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "data must be not be null");
  // 2147483648 is one more than the largest signed 32-bit integer. Only one byte stands behind the
  // pointer, so the size has to be refused before anything is copied.
  EXPECT_EQ(poly_create_byte_buffer(thread_, context_, &byte, size_t{1} << 31, &buffer),
            poly_generic_failure);
}

TEST_F(poly_buffers, ScriptArrayBufferOfANativeBuffer) {
  const char bytes[5] = {1, 2, 3, 4, 5};
  poly_value buffer = nullptr;
  ASSERT_EQ(poly_create_byte_buffer(thread_, context_, bytes, sizeof(bytes), &buffer), poly_ok);
  // Checks in one script that the constructor accepts a native buffer and that its ordinary uses
  // still work: a numeric length, instanceof and a subclass. The checks are joined into one text,
  // so a failure shows which of them was false.
  const poly_value checked = call(
      "(b) => { const a = new ArrayBuffer(b);"
      "  return [a.byteLength === 5, new Uint8Array(a).join() === '1,2,3,4,5',"
      "          a instanceof ArrayBuffer, new ArrayBuffer(3).byteLength === 3,"
      "          new (class extends ArrayBuffer {})(2).byteLength === 2].join(); }",
      {buffer});
  EXPECT_EQ(text_of(checked), "true,true,true,true,true");
}

TEST_F(poly_buffers, ScriptBuffersAndViews) {
  // The view covers elements 1 and 2 of the array, so the copy must honour its offset and length
  // and give 8, 7 rather than the start of the underlying memory.
  const poly_value view = value_of("new Uint8Array([9, 8, 7, 6]).subarray(1, 3)");
  bool is_buffer = false;
  ASSERT_EQ(poly_value_is_buffer(thread_, view, &is_buffer), poly_ok);
  EXPECT_TRUE(is_buffer);
  char out[2] = {};
  size_t size = 0;
  ASSERT_EQ(poly_value_as_byte_buffer(thread_, view, out, sizeof(out), &size), poly_ok);
  EXPECT_EQ(std::string(out, size), "\x08\x07");

  // One 16-bit element makes two bytes. Only the size is compared, since the order of the two
  // bytes depends on the platform.
  const poly_value array_buffer = value_of("new Uint16Array([0x4142]).buffer");
  ASSERT_EQ(poly_value_as_byte_buffer(thread_, array_buffer, nullptr, 0, &size), poly_ok);
  EXPECT_EQ(size, 2u);
  // A plain array of numbers is no buffer, even though its elements would fit into bytes.
  ASSERT_EQ(poly_value_is_buffer(thread_, value_of("[1, 2]"), &is_buffer), poly_ok);
  EXPECT_FALSE(is_buffer);
  EXPECT_EQ(poly_value_as_byte_buffer(thread_, value_of("[1, 2]"), nullptr, 0, &size),
            poly_generic_failure);

  // Transfers take host byte buffers only.
  char data[2] = {};
  // The same array buffer that answered the size query above is refused here, so being readable as
  // bytes does not imply support for positioned transfers.
  EXPECT_EQ(poly_read_from_byte_buffer(thread_, context_, array_buffer, data, sizeof(data)),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "The value does not wrap a host byte buffer.");
}

TEST_F(poly_buffers, WithoutBufferAccessHostBuffersAreNoBuffers) {
  ::poly_context restricted = build_context(thread_, nullptr);
  const char bytes[3] = {1, 2, 3};
  poly_value buffer = nullptr;
  // Creating the buffer is still allowed in the restricted context; what the context denies is
  // seeing it as a buffer afterwards.
  ASSERT_EQ(poly_create_byte_buffer(thread_, restricted, bytes, sizeof(bytes), &buffer), poly_ok);
  // Starts as true so that the expected false must come from the call.
  bool is_buffer = true;
  ASSERT_EQ(poly_value_is_buffer(thread_, buffer, &is_buffer), poly_ok);
  EXPECT_FALSE(is_buffer);
  size_t size = 0;
  EXPECT_EQ(poly_value_as_byte_buffer(thread_, buffer, nullptr, 0, &size), poly_generic_failure);
  poly_value function = nullptr;
  ASSERT_EQ(
      poly_context_eval(thread_, restricted, "js", "f.js", "(b) => new ArrayBuffer(b)", &function),
      poly_ok);
  // The refusal arises inside the script's constructor call, so it is reported as a pending
  // exception and not as a generic failure.
  EXPECT_EQ(poly_value_execute(thread_, function, &buffer, 1, nullptr), poly_pending_exception);
  EXPECT_EQ(last_error(thread_), "TypeError: Host buffer access is not allowed in this context.");
}

}  // namespace
}  // namespace scriptrunner::testing
