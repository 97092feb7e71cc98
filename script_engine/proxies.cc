/*
 * Carries out operations on proxies by calling the native callbacks stored in them. Each method
 * follows one path: it builds a ProxyOperation from its callback and a "not supported" message,
 * adds the arguments, calls with the proxy's data() and converts the returned handle to the result
 * type. Arguments have to be added before the call, in the order the callback expects them.
 */
#include "script_engine/proxies.h"

#include "script_engine/proxy_operation.h"

namespace scriptrunner {

ValueRef PolyglotProxyArray::get(int64_t index) {
  ProxyOperation operation(callbacks_.get, "get() not supported.");
  // The raw index is first made into a script value in the proxy's own context, as keys are below.
  operation.argument(operation.context(context_).make_int64(index));
  return operation.value(operation.call(data()));
}

void PolyglotProxyArray::set(int64_t index, const ValueRef& value) {
  ProxyOperation operation(callbacks_.set, "set() not supported.");
  // The index goes first and the value second; swapping the two lines would swap the callback's
  // arguments.
  operation.argument(operation.context(context_).make_int64(index));
  operation.argument(value);
  (void)operation.call(data());  // the returned handle is not looked at
}

bool PolyglotProxyArray::remove(int64_t index) {
  ProxyOperation operation(callbacks_.remove, "remove() not supported.");
  operation.argument(operation.context(context_).make_int64(index));
  return operation.boolean(operation.call(data()));
}

int64_t PolyglotProxyArray::size() {
  ProxyOperation operation(callbacks_.get_size, "getSize() not supported.");
  return operation.integer(operation.call(data()));
}

ValueRef PolyglotProxyArray::iterator() {
  ProxyOperation operation(callbacks_.get_iterator, "getIterator() not supported.");
  return operation.value(operation.call(data()));
}

ValueRef PolyglotProxyObject::get_member(const std::string& key) {
  ProxyOperation operation(callbacks_.get_member, "getMember() not supported.");
  // For a native object with members, ScriptValue::get_member() asks has_member() first, so one
  // read can mean two callbacks.
  operation.argument(operation.context(context_).make_string(key));
  return operation.value(operation.call(data()));
}

ValueRef PolyglotProxyObject::member_keys() {
  ProxyOperation operation(callbacks_.get_member_keys, "getMemberKeys() not supported.");
  // ScriptValue::member_keys() reads this result as an array of strings; another kind of value
  // makes it fail.
  return operation.value(operation.call(data()));
}

bool PolyglotProxyObject::has_member(const std::string& key) {
  ProxyOperation operation(callbacks_.has_member, "hasMember() not supported.");
  operation.argument(operation.context(context_).make_string(key));
  return operation.boolean(operation.call(data()));
}

void PolyglotProxyObject::put_member(const std::string& key, const ValueRef& value) {
  ProxyOperation operation(callbacks_.put_member, "putMember() not supported.");
  operation.argument(operation.context(context_).make_string(key));
  operation.argument(value);
  (void)operation.call(data());
}

bool PolyglotProxyObject::remove_member(const std::string& key) {
  ProxyOperation operation(callbacks_.remove_member, "removeMember() not supported.");
  operation.argument(operation.context(context_).make_string(key));
  return operation.boolean(operation.call(data()));
}

ValueRef PolyglotProxyObject::iterator() {
  // This callback has a field of its own and is not part of callbacks_.
  ProxyOperation operation(get_iterator_, "getIterator() not supported.");
  return operation.value(operation.call(data()));
}

bool PolyglotProxyIterator::has_next() {
  // Takes no arguments, so data() is all that tells the callback which iterator is meant.
  ProxyOperation operation(has_next_, "hasNext() not supported.");
  return operation.boolean(operation.call(data()));
}

ValueRef PolyglotProxyIterator::next() {
  ProxyOperation operation(get_next_, "getNext() not supported.");
  return operation.value(operation.call(data()));
}

ValueRef PolyglotProxyFunction::call(const std::vector<ValueRef>& arguments) {
  ProxyOperation operation(callback_, "execute() not supported.");
  // Each argument is added separately and in call order. An empty list adds none, and the callback
  // still runs.
  for (const auto& argument : arguments) operation.argument(argument);
  return operation.value(operation.call(data()));
}

}  // namespace scriptrunner
