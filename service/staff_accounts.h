// The vendor's staff who sign in to the web console: their accounts (created and disabled only
// from the command line), their passwords (Argon2id hashes, never kept in the clear) and their
// sessions. A session id lives only in the staff member's cookie; the database keeps its hash.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "service/account_store.h"
#include "service/local_time.h"

namespace qinghe::service {

inline constexpr std::string_view kLookingRole = "look";
inline constexpr std::string_view kPayingRole = "pay";
inline constexpr size_t kMinimumStaffPasswordBytes = 10;
inline constexpr std::chrono::hours kStaffSessionLifetime{8};

// A staff member signed in, as one request of the console sees them.
struct SignedInStaff {
    StaffMember staff{};
    StaffSession session{};

    bool CanPay() const { return staff.role == kPayingRole; }
};

// A fresh session: the id goes into the cookie and nowhere else.
struct NewStaffSession {
    std::string id{};
    SignedInStaff signedIn{};
};

enum class SignInRefusal { WrongNameOrPassword, WaitBeforeTrying };

class StaffAccounts {
  public:
    explicit StaffAccounts(AccountStore& store, Clock clock = SystemNow);

    // False when the name is taken. The role is kLookingRole or kPayingRole.
    bool Add(std::string_view name, std::string_view role, std::string_view password);
    bool Disable(std::string_view name);

    // Checks the password of an enabled account. After a few failures in a row for one name,
    // further tries for it are refused unchecked for a time that doubles with each failure, so
    // guessing is slow even for someone who knows a staff member's name.
    std::variant<NewStaffSession, SignInRefusal> SignIn(std::string_view name,
                                                        std::string_view password);
    // The staff member of a live session of an account still enabled.
    std::optional<SignedInStaff> Resume(std::string_view sessionId);
    void SignOut(std::string_view sessionId);

    // A password for a new account: 16 letters and digits from the system's random source.
    static std::string GeneratePassword();
    // Letters, digits, '.', '_' and '-', 1 to 32 bytes.
    static bool IsStaffName(std::string_view name);

  private:
    std::int64_t NowSeconds() const;

    struct Failures {
        int count = 0;
        std::int64_t notBefore = 0;  // seconds since the epoch
    };

    AccountStore& store_;
    Clock clock_;
    std::mutex failuresMutex_;
    std::map<std::string, Failures, std::less<>> failures_;
};

// Random bytes from the system's source as lower-case hex: session ids and form tokens.
std::string RandomHex(size_t bytes);
// Compares two secrets in time that does not depend on where they differ.
bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace qinghe::service
