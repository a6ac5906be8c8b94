// The scheme registry: one query function per registration, appended by each scheme source
// file's static initialiser and looked up by unique ID. Display names may repeat; IDs do not.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

// Zero-initialised before any dynamic initialiser runs, so registrations from other files
// may come in any order.
BadBlockMgr::BB_QUERY_FUNC BadBlockMgr::BBQ_Ptrs[BadBlockMgr::MAX_BB_SCHEMES];
// Slots below this count are filled without gaps, in registration order.
int BadBlockMgr::iNumBBQEntries = 0;

namespace {

const char* FileOf(BB_QUERY_FUNC query) {
    void* answer = nullptr;
    if (!query(BadBlockMgr::BB_QUERY_FILE_NAME, &answer) || answer == nullptr) return "?";
    return static_cast<const char*>(answer);
}

// Declared ahead because AddBBScheme comes before their definitions.
BB_QUERY_FUNC FindById(std::uint32_t id);
bool QueryId(BB_QUERY_FUNC query, std::uint32_t* id);

}  // namespace

// Returns the new number of entries, 1 for the first, or -1 with nothing stored when the table is
// full or the ID is taken. A null query skips the ID test and still takes a slot; FindById passes
// over it, and GetAllBBSchemes stops there.
int BadBlockMgr::AddBBScheme(BB_QUERY_FUNC query) {
    if (iNumBBQEntries >= MAX_BB_SCHEMES) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n",
                  iNumBBQEntries);
        return -1;
    }
    // One ID, one scheme: a second registration would otherwise be decided by link order.
    std::uint32_t id = 0;
    if (query != nullptr && QueryId(query, &id)) {
        const BB_QUERY_FUNC first = FindById(id);
        if (first != nullptr) {
            dbgprintf("BadBlockMgr::AddBBScheme refuses ID=0x%X of %s: already registered by %s\n",
                      static_cast<unsigned>(id), FileOf(query), FileOf(first));
            return -1;
        }
    }
    BBQ_Ptrs[iNumBBQEntries++] = query;
    return iNumBBQEntries;
}

// Packs each kind of answer into one void*: text as a pointer, the ID as an integer, the
// constructor as a function address. A reader has to cast back according to the query it sent. An
// unknown query returns false and leaves *answer alone.
bool BadBlockMgr::AnswerQuery(BB_SUPPORT_QUERY_E query, void** answer, const char* name,
                              std::uint32_t unique_id, const char* file_name,
                              BB_CTOR_FUNC ctor) {
    switch (query) {
        case BB_QUERY_NAME:
            *answer = const_cast<char*>(name);
            return true;
        case BB_QUERY_UNIQUE_ID:
            *answer = reinterpret_cast<void*>(static_cast<std::uintptr_t>(unique_id));
            return true;
        case BB_QUERY_FILE_NAME:
            *answer = const_cast<char*>(file_name);
            return true;
        case BB_QUERY_CTOR:
            *answer = reinterpret_cast<void*>(ctor);
            return true;
    }
    return false;
}

namespace {

bool QueryId(BB_QUERY_FUNC query, std::uint32_t* id) {
    void* answer = nullptr;
    // Only the return value counts here: ID 0 arrives as a null answer and is still valid, unlike
    // a null name or constructor.
    if (!query(BadBlockMgr::BB_QUERY_UNIQUE_ID, &answer)) return false;
    *id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(answer));
    return true;
}

// The first registration answering this ID, or null.
BB_QUERY_FUNC FindById(std::uint32_t id) {
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        BB_QUERY_FUNC query = BadBlockMgr::BBQ_Ptrs[i];
        std::uint32_t found = 0;
        if (query != nullptr && QueryId(query, &found) && found == id) return query;
    }
    return nullptr;
}

// Construct has no scheme object to throw through yet, so the host's API is used directly. If
// there is no API, or ExceptionThrow comes back, the message goes to ExcErrorMsg and abort keeps
// the promise not to return.
[[noreturn]] void ThrowThrough(FlashProgAPI* api, std::uint32_t code, std::uint16_t line,
                               const char* msg) {
    if (api != nullptr) api->ExceptionThrow(code, line, HOST_FILE, msg);
    ExcErrorMsg(code, line, HOST_FILE, msg);
    std::abort();
}

}  // namespace

bool BadBlockMgr::GetBBSchemeCallBack(int id, BB_QUERY_FUNC* query) {
    *query = nullptr;
    BB_QUERY_FUNC found = FindById(static_cast<std::uint32_t>(id));
    if (found == nullptr) return false;
    *query = found;
    return true;
}

bool BadBlockMgr::BBSchemeGetName(BB_QUERY_FUNC query, const char** name) {
    *name = nullptr;
    void* answer = nullptr;
    if (!query(BB_QUERY_NAME, &answer) || answer == nullptr) return false;
    *name = static_cast<const char*>(answer);
    return true;
}

// On false, *obj keeps its old value, while BBSchemeGetName clears *name first.
bool BadBlockMgr::BBSchemeContruct(BB_QUERY_FUNC query, BB_SCHEME_PARAMS* params,
                                   BadBlockMgr** obj) {
    void* answer = nullptr;
    if (!query(BB_QUERY_CTOR, &answer) || answer == nullptr) return false;
    *obj = reinterpret_cast<BB_CTOR_FUNC>(answer)(params);
    return true;
}

// Goes from setting to scheme: the setting's value is the unique ID, FindById turns it into a
// query function, and that function supplies the name for the log and the constructor for the
// object. A null setting_name selects the setting named by m_spec_func_BB_type. Each failed step
// ends in ThrowThrough, so the code after it can rely on the result.
BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* setting_name) {
    FlashProgAPI* api = params->flashapi_p;
    const char* name = setting_name != nullptr ? setting_name : m_spec_func_BB_type;
    char msg[200];

    unsigned long value = 0;
    if (!api->SFValueGet(name, &value)) {
        std::snprintf(msg, sizeof msg, "Missing parameter: %s", name);
        ThrowThrough(api, EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), msg);
    }
    const std::uint32_t id = static_cast<std::uint32_t>(value);

    BB_QUERY_FUNC query = FindById(id);
    if (query == nullptr) {
        std::snprintf(msg, sizeof msg, "Unsupported %s ID=0x%2X", name, static_cast<unsigned>(id));
        ThrowThrough(api, EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), msg);
    }

    void* answer = nullptr;
    if (!query(BB_QUERY_NAME, &answer) || answer == nullptr)
        ThrowThrough(api, EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), ErrMsgQueryBBScheme);
    std::string line = "Bad blocking scheme = ";
    line += static_cast<const char*>(answer);
    // Posted before construction, so the log names the scheme even if its constructor throws.
    api->EvtLogPost(line.c_str());

    // Cleared so that a query which leaves the answer unset is caught, instead of the name's
    // pointer being called as a constructor.
    answer = nullptr;
    if (!query(BB_QUERY_CTOR, &answer) || answer == nullptr)
        ThrowThrough(api, EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), ErrMsgConBBScheme);
    return reinterpret_cast<BB_CTOR_FUNC>(answer)(params);
}

int BadBlockMgr::GetAllBBSchemes() {
    constexpr std::size_t kTextSize = 2048;
    constexpr std::size_t kFlushAt = 1024;
    std::string text = "Registered Bad Blocking schemes are:\n";
    char line[kTextSize];
    for (int i = 0; i < iNumBBQEntries; ++i) {
        BB_QUERY_FUNC query = BBQ_Ptrs[i];
        if (query == nullptr) {
            ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), HOST_FILE,
                        "assert failed: fpQuery!=NULL");
            return iNumBBQEntries;
        }
        void* answers[4] = {nullptr, nullptr, nullptr, nullptr};
        bool all = true;
        // Counts on the query values 0 to 3 meaning name, ID, file name and constructor, as the
        // indexes below do. The first refusal ends the loop and turns the row into an error line.
        for (int q = 0; q < 4 && all; ++q)
            all = query(static_cast<BB_SUPPORT_QUERY_E>(q), &answers[q]);
        if (all) {
            const char* scheme = answers[0] != nullptr ? static_cast<const char*>(answers[0]) : "";
            const char* file = answers[2] != nullptr ? static_cast<const char*>(answers[2]) : "";
            std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", scheme,
                          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(answers[1])),
                          file);
            text += line;
        } else {
            text += "Error querying BadBlocking Scheme\n";
        }
        // The text goes out in portions, between rows, once 1024 characters have gathered; the
        // remainder follows after the loop.
        if (text.size() >= kFlushAt) {
            dbgprintf("%s", text.c_str());
            text.clear();
        }
    }
    if (!text.empty()) dbgprintf("%s", text.c_str());
    return iNumBBQEntries;
}
