#pragma once
// The client's records of the C interface turned into the library's own
// copies, so that no call changes a caller's record and no pointer to a
// caller's temporary outlives the call.
#include "KynetLib.h"
#include "model/zones/CVInterfaceRecords.h"

#include <cstdint>

namespace ky {

class ClientRecords {
public:
    static constexpr uint32_t kTextRoom = 24;  // user name and password: 23 characters and a 0

    // A copy of the method whose authentication, when the caller gave one,
    // points at `auth`, filled from the caller's record.
    static ky::CVCommMethod CommMethod(const ::CVCommMethod& method, ky::CVAuthSettings& auth);
    // Cuts each text to 23 characters; null texts become empty.
    static ky::CVAuthSettings Auth(uint32_t settingType, const char* username, const char* password);
    static ky::CVAuthSettings Auth(const ::CVAuthSettings& auth);
    // False when count > 0 and one of the three input arrays is null.
    static bool Diagnostics(const ::CVDiagnostics& in, ky::CVDiagnostics& out);
};

} // namespace ky
