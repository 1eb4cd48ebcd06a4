/*
 * Keeps staff accounts in the AccountStore and signs staff in and out with libsodium. Passwords
 * are kept only as crypto_pwhash_str strings, and a session id is returned to the caller once
 * while the store keeps only its generic hash. SignIn works in a fixed order. It consults the
 * in-memory per-name failure table under failuresMutex_, reads the account, then either records a
 * failure or clears it. On success it writes the new session. Resume and SignOut hash the
 * presented id the same way to find that row. The failure table lives only in this object and is
 * shared by every thread calling SignIn.
 */
#include "service/staff_accounts.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace qinghe::service {

namespace {

// Failures for one name allowed before tries are spaced out, and the longest space.
constexpr int kFreeFailures = 3;
constexpr std::int64_t kFirstWaitSeconds = 30;
constexpr std::int64_t kLongestWaitSeconds = 300;
// Names tried are remembered only so far: past this many, those no longer waiting are forgotten,
// so made-up names cannot grow the table without end.
constexpr size_t kRememberedNames = 10000;

void EnsureSodium() {
    // The static is initialised once, in a thread-safe way, so sodium_init runs a single time per
    // process; later calls only test its result.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot start");
}

std::string Hex(const unsigned char* bytes, size_t size) {
    // sodium_bin2hex writes a closing NUL, so the buffer has one byte more, and pop_back removes
    // it: 32 bytes give a 65-byte buffer and 64 hex characters.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

std::string SessionIdHash(std::string_view sessionId) {
    // The hash is unkeyed, so the same id always gives the same hex text, which is what lets
    // Resume and SignOut find the stored session.
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(sessionId.data()),
                       sessionId.size(), nullptr, 0);
    return Hex(hash, sizeof hash);
}

std::string HashPassword(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    // The resulting string carries its own salt and parameters, so PasswordMatches needs nothing
    // besides it.
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    return hash;
}

bool PasswordMatches(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// A name that is no account costs the same hash check as a wrong password, so the time of the
// answer does not tell which names exist.
void SpendPasswordCheck(std::string_view password) {
    // Hashed once, on the first unknown name; the match result is thrown away, and only the time
    // spent matters.
    static const std::string unused = HashPassword("no such staff member");
    PasswordMatches(unused, password);
}

}  // namespace

std::string RandomHex(size_t bytes) {
    EnsureSodium();
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return Hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

bool SecretsEqual(std::string_view a, std::string_view b) {
    // Lengths are compared openly, so only the contents are compared in constant time.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

StaffAccounts::StaffAccounts(AccountStore& store, Clock clock)
    : store_(store), clock_(std::move(clock)) {
    EnsureSodium();
}

bool StaffAccounts::IsStaffName(std::string_view name) {
    return !name.empty() && name.size() <= 32 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

std::string StaffAccounts::GeneratePassword() {
    EnsureSodium();
    constexpr std::string_view kAlphabet =
        "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    // randombytes_uniform draws without modulo bias; 56 symbols over 16 draws give about 93 bits.
    for (int i = 0; i < 16; ++i)
        password += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
    return password;
}

std::int64_t StaffAccounts::NowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
}

bool StaffAccounts::Add(std::string_view name, std::string_view role, std::string_view password) {
    // The password is hashed before Write, so the slow hash is not inside the store's write
    // callback.
    StaffMember staff{.name = std::string(name),
                      .role = std::string(role),
                      .passwordHash = HashPassword(password),
                      .createdAt = LocalDateTimeText(clock_())};
    bool added = false;
    store_.Write([&](AccountSession& session) {
        // The lookup and the add share one Write callback; `added` is assigned rather than
        // accumulated, so a rerun of the callback leaves the right answer.
        added = !session.FindStaff(name);
        if (added) session.AddStaff(staff);
    });
    return added;
}

bool StaffAccounts::Disable(std::string_view name) {
    bool disabled = false;
    store_.Write([&](AccountSession& session) { disabled = session.DisableStaff(name); });
    return disabled;
}

std::variant<NewStaffSession, SignInRefusal> StaffAccounts::SignIn(std::string_view name,
                                                                   std::string_view password) {
    // Read once, this time drives the lockout check, the failure wait and the session expiry
    // alike.
    const std::int64_t now = NowSeconds();
    {
        std::lock_guard lock(failuresMutex_);
        auto found = failures_.find(name);
        // A name still waiting is refused before any store read or password check, so a wait costs
        // nothing to enforce.
        if (found != failures_.end() && found->second.notBefore > now)
            return SignInRefusal::WaitBeforeTrying;
    }
    std::optional<StaffMember> staff;
    store_.Read([&](AccountSession& session) { staff = session.FindStaff(name); });
    // An unknown name spends one hash check too, so its answer takes as long as a wrong
    // password's.
    if (!staff) SpendPasswordCheck(password);
    if (!staff || staff->disabled || !PasswordMatches(staff->passwordHash, password)) {
        std::lock_guard lock(failuresMutex_);
        // Pruning runs only when the table is full, and it keeps names still waiting, so the table
        // can stay above the limit.
        if (failures_.size() >= kRememberedNames)
            std::erase_if(failures_,
                          [now](const auto& entry) { return entry.second.notBefore <= now; });
        Failures& failures = failures_[std::string(name)];
        ++failures.count;
        // The count resets only on success or pruning. With 3 failures the wait is 30 s, then 60,
        // 120 and 240; at 7 the shift gives 480, which is capped at 300.
        if (failures.count >= kFreeFailures)
            failures.notBefore =
                now + std::min(kLongestWaitSeconds,
                               kFirstWaitSeconds << std::min(failures.count - kFreeFailures, 4));
        // Unknown, disabled and wrong-password cases give the same refusal.
        return SignInRefusal::WrongNameOrPassword;
    }
    {
        std::lock_guard lock(failuresMutex_);
        failures_.erase(std::string(name));
    }
    // 32 random bytes give a 64-character id.
    NewStaffSession created{.id = RandomHex(32)};
    created.signedIn.staff = *staff;
    created.signedIn.session = StaffSession{
        .idHash = SessionIdHash(created.id),
        .staffName = staff->name,
        .formToken = RandomHex(32),
        .expiresAt =
            now + std::chrono::duration_cast<std::chrono::seconds>(kStaffSessionLifetime).count()};
    store_.Write([&](AccountSession& session) {
        session.EndStaffSession("", now);  // drops the expired ones
        session.AddStaffSession(created.signedIn.session);
    });
    return created;
}

std::optional<SignedInStaff> StaffAccounts::Resume(std::string_view sessionId) {
    if (sessionId.empty()) return std::nullopt;
    const std::string idHash = SessionIdHash(sessionId);
    std::optional<SignedInStaff> signedIn;
    store_.Read([&](AccountSession& session) {
        // Cleared first, so a run of the callback never returns a value left by an earlier run.
        signedIn.reset();
        auto found = session.FindStaffSession(idHash, NowSeconds());
        if (!found) return;
        auto staff = session.FindStaff(found->staffName);
        // A session of a disabled or deleted account resumes nothing, even before it expires.
        if (!staff || staff->disabled) return;
        signedIn = SignedInStaff{.staff = *staff, .session = *found};
    });
    return signedIn;
}

void StaffAccounts::SignOut(std::string_view sessionId) {
    // An empty or unknown id still runs a write, which ends no session.
    const std::string idHash = SessionIdHash(sessionId);
    store_.Write([&](AccountSession& session) { session.EndStaffSession(idHash, NowSeconds()); });
}

}  // namespace qinghe::service
