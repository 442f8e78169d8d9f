#pragma once

// The lists of members that describe plain wire records (JsonFields, in wire/JsonReader.h).
//
// A record declares its list and writes through it:
//
//   struct Workspace {
//       QString id;
//       QString name = "(unnamed)";
//       std::optional<QString> branch;
//       bool operator==(const Workspace&) const = default;
//       static const JsonFields<Workspace> json;
//       QJsonObject toJson() const { return json.write(*this); }  // only if it is ever written
//   };
//
// and its source file gives the list, once:
//
//   constexpr JsonField<Workspace> kWorkspaceFields[] = {
//       jsonMember<&Workspace::id>("id"),          // required: absent or null fails
//       jsonMemberOr<&Workspace::name>("name"),    // absent or null keeps the default
//       jsonMember<&Workspace::branch>("branch"),  // std::optional: absent or null is nullopt
//   };
//   const JsonFields<Workspace> Workspace::json{kWorkspaceFields};
//
// Members are read in the order of the list, through the JsonReader rules, so a failure
// names the same path and reason a hand-written reader would. Writing leaves an absent
// optional out and writes every other member. A member with rules of its own is a JsonField
// made of two functions of its own (or jsonMemberReadBy), kept in its place in the list.

#include <optional>
#include <type_traits>

#include "wire/JsonReader.h"

namespace varnu {

namespace detail {

template <typename T>
struct JsonOptionalMember : std::false_type {};
template <typename T>
struct JsonOptionalMember<std::optional<T>> : std::true_type {};

template <typename Pointer>
struct JsonMemberOf;
template <typename Record, typename Member>
struct JsonMemberOf<Member Record::*> {
    using RecordType = Record;
    using MemberType = Member;
};

template <auto Member>
using JsonRecordOf = typename JsonMemberOf<decltype(Member)>::RecordType;
template <auto Member>
using JsonMemberType = typename JsonMemberOf<decltype(Member)>::MemberType;

template <auto Member>
void readRequiredOrOptional(const JsonReader& r, JsonKey key, JsonRecordOf<Member>& into) {
    using M = JsonMemberType<Member>;
    if constexpr (JsonOptionalMember<M>::value)
        into.*Member = r.optional<typename M::value_type>(key);
    else
        into.*Member = r.required<M>(key);
}

template <auto Member>
void readOrKeep(const JsonReader& r, JsonKey key, JsonRecordOf<Member>& into) {
    into.*Member = r.value<JsonMemberType<Member>>(key, std::move(into.*Member));
}

template <auto Member>
void writeMember(JsonWriter& w, JsonKey key, const JsonRecordOf<Member>& from) {
    if constexpr (JsonOptionalMember<JsonMemberType<Member>>::value)
        w.setIfPresent(key, from.*Member);
    else
        w.set(key, from.*Member);
}

}  // namespace detail

// A required member, or an optional one when the member is a std::optional.
template <auto Member>
constexpr JsonField<detail::JsonRecordOf<Member>> jsonMember(JsonKey key) {
    return {key, &detail::readRequiredOrOptional<Member>, &detail::writeMember<Member>};
}

// A member that keeps the value a fresh record gives it when absent or null; always written.
template <auto Member>
constexpr JsonField<detail::JsonRecordOf<Member>> jsonMemberOr(JsonKey key) {
    static_assert(!detail::JsonOptionalMember<detail::JsonMemberType<Member>>::value,
                  "an optional member is absent by itself: use jsonMember");
    return {key, &detail::readOrKeep<Member>, &detail::writeMember<Member>};
}

// A member read by a rule of its own (a default taken from another member, say) and written
// as jsonMember writes it.
template <auto Member>
constexpr JsonField<detail::JsonRecordOf<Member>> jsonMemberReadBy(
    JsonKey key,
    void (*read)(const JsonReader& r, JsonKey key, detail::JsonRecordOf<Member>& into)) {
    return {key, read, &detail::writeMember<Member>};
}

}  // namespace varnu
