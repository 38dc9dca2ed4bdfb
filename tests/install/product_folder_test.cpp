// The product folder made or taken before the copy. Wine keeps no security
// descriptor (it reads back one made from the Unix owner), so the tests look
// at what is handed to Windows through the call table: the exact owner, the
// protected flag and every ACE. They also make Windows report an owner or a
// reparse point that a Wine prefix cannot produce.
#include "folder_security_calls.h"
#include "folder_security_fake.h"
#include "product_folder.h"

#include "test_files.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One ACE flattened into comparable values so whole lists can be checked with EXPECT_EQ.
struct AceSeen {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    std::wstring sid;
    bool operator==(const AceSeen& o) const
    {
        return type == o.type && flags == o.flags && mask == o.mask && sid == o.sid;
    }
};
// gtest prints a mismatching AceSeen through this.
void PrintTo(const AceSeen& a, std::ostream* os)
{
    *os << "type " << int(a.type) << " flags " << int(a.flags) << " mask 0x" << std::hex << a.mask << " "
        << ToUtf8(a.sid);
}

const wchar_t kSystem[] = L"S-1-5-18";
const wchar_t kAdministrators[] = L"S-1-5-32-544";
const wchar_t kUsers[] = L"S-1-5-32-545";
// Object and container inheritance without inherit-only: each entry applies to the folder itself
// and to the files and folders below it.
constexpr BYTE kInheritedBelow = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// SYSTEM and Administrators full control, Users read and execute, each for
// the folder and everything below it.
const std::vector<AceSeen> kExpectedAces = {
    {ACCESS_ALLOWED_ACE_TYPE, kInheritedBelow, FILE_ALL_ACCESS, kSystem},
    {ACCESS_ALLOWED_ACE_TYPE, kInheritedBelow, FILE_ALL_ACCESS, kAdministrators},
    {ACCESS_ALLOWED_ACE_TYPE, kInheritedBelow, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, kUsers},
};

// A missing owner becomes "(none)", so it compares unequal to kAdministrators and is not skipped.
std::wstring SidText(PSID sid)
{
    if (sid == nullptr)
        return L"(none)";
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return L"(unreadable)";
    std::wstring out = text;
    LocalFree(text);
    return out;
}

// A null ACL gives an empty list. Every entry is read through the allowed-ACE layout, but its type
// byte is kept, so an entry of another type still fails the comparison with kExpectedAces.
std::vector<AceSeen> AcesOf(PACL acl)
{
    std::vector<AceSeen> aces;
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(acl, i, &raw))
            break;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        aces.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask, SidText(&ace->SidStart)});
    }
    return aces;
}

// What reached CreateDirectoryW and SetSecurityInfo, read while the call ran.
struct Seen {
    std::vector<std::wstring> createdWithDescriptor;  // folders
    std::wstring owner;
    bool protectedDacl = false;
    bool daclPresent = false;
    std::vector<AceSeen> aces;
    // Only the flags of the last call are kept; setCalls tells whether there were more.
    SECURITY_INFORMATION setWhat = 0;
    int setCalls = 0;
    bool setGroupOrSacl = false;
};
// Global because the spies are plain function pointers in the call table and cannot carry a
// context; SetUp clears it for each test.
Seen g_seen;

// ERROR_SUCCESS lets the spy forward the call to the platform table.
DWORD g_setResult = ERROR_SUCCESS;  // what SetSecurityInfo answers when it fails

// Fills the same fields as SetSecurityInfoSpy, so ExpectTheDescriptor checks a created folder and
// a taken folder alike.
void NoteDescriptor(PSECURITY_DESCRIPTOR descriptor)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    g_seen.owner = SidText(owner);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    g_seen.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
    PACL dacl = nullptr;
    BOOL present = FALSE;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    // A DACL flagged present but null counts as absent, since it sets no ACEs.
    g_seen.daclPresent = present != FALSE && dacl != nullptr;
    g_seen.aces = AcesOf(dacl);
}

// Only calls that pass a descriptor are recorded, so plain folders created along the route do not
// show up.
BOOL WINAPI CreateDirectorySpy(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    if (attributes != nullptr && attributes->lpSecurityDescriptor != nullptr) {
        g_seen.createdWithDescriptor.push_back(path);
        NoteDescriptor(attributes->lpSecurityDescriptor);
    }
    return FolderSecurity().Platform().CreateDirectoryW(path, attributes);
}

DWORD WINAPI SetSecurityInfoSpy(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner,
                                PSID group, PACL dacl, PACL sacl)
{
    // Everything is recorded before the failure answer, so a refused call is still checked.
    ++g_seen.setCalls;
    g_seen.setWhat = what;
    g_seen.owner = SidText(owner);
    // The protected flag comes from the SECURITY_INFORMATION bits here, not from a descriptor's
    // control word.
    g_seen.protectedDacl = (what & PROTECTED_DACL_SECURITY_INFORMATION) != 0;
    g_seen.daclPresent = dacl != nullptr;
    g_seen.aces = AcesOf(dacl);
    g_seen.setGroupOrSacl = group != nullptr || sacl != nullptr;
    if (g_setResult != ERROR_SUCCESS)
        return g_setResult;
    return FolderSecurity().Platform().SetSecurityInfo(handle, type, what, owner, group, dacl, sacl);
}

class ProductFolder : public testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen();
        g_setResult = ERROR_SUCCESS;
    }

    // The spies, and what the fakes reply.
    void Reply(const FolderReplies& replies)
    {
        // Starts from the platform table so every other call keeps its usual function; a second
        // Reply replaces the scope held in m_replies.
        FolderSecurityCalls spies = FolderSecurity().Platform();
        spies.CreateDirectoryW = CreateDirectorySpy;
        spies.SetSecurityInfo = SetSecurityInfoSpy;
        m_replies.reset(new ScopedFolderReplies(replies, spies));
    }

    void ExpectTheDescriptor()
    {
        EXPECT_EQ(g_seen.owner, kAdministrators);
        EXPECT_TRUE(g_seen.protectedDacl) << "the folder would inherit from the route";
        EXPECT_TRUE(g_seen.daclPresent);
        EXPECT_EQ(g_seen.aces, kExpectedAces);
    }

    ScopedTempFolder m_temp{L"product folder"};
    std::unique_ptr<ScopedFolderReplies> m_replies;
};

}  // namespace

TEST_F(ProductFolder, IsMadeWithTheProtectedDescriptorAndItsRouteAsPlainFolders)
{
    // The route does not exist yet, so its two folders and the product folder are all made by the
    // call.
    const std::wstring route = m_temp / L"new route\\below";
    const std::wstring product = route + L"\\Vemora";
    Reply({});
    ProductFolderResult result = PrepareProductFolder(product);
    EXPECT_EQ(result.outcome, ProductFolderOutcome::Created);
    EXPECT_TRUE(result.Ready());
    // Only the product folder is made with a descriptor; the route folders above it are made
    // plainly.
    EXPECT_EQ(g_seen.createdWithDescriptor, std::vector<std::wstring>{product});
    ExpectTheDescriptor();
    // A folder made with its descriptor needs no SetSecurityInfo afterwards.
    EXPECT_EQ(g_seen.setCalls, 0);
    EXPECT_TRUE(FolderExists(product));
}

namespace {

// One owner the fake reports for an existing folder, and the outcome it must lead to.
struct OwnerCase {
    const char* name;
    const wchar_t* owner;  // as SDDL
    ProductFolderOutcome outcome;
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class ExistingFolderOwner : public ProductFolder, public testing::WithParamInterface<OwnerCase> {};

}  // namespace

// Taken only when administrators own it; then, and only then, it gets the
// descriptor: owner, DACL and the protected flag, nothing else.
TEST_P(ExistingFolderOwner, DecidesWhetherTheFolderIsTaken)
{
    const std::wstring product = m_temp / L"Vemora";
    CreateFolders(product);
    // The file's contents are checked at the end to show that neither taking nor refusing deletes
    // or changes what is already there.
    ASSERT_TRUE(WriteFileBytes(product + L"\\user.dat", "mine"));
    Reply({GetParam().owner});
    ProductFolderResult result = PrepareProductFolder(product);
    EXPECT_EQ(result.outcome, GetParam().outcome);
    EXPECT_EQ(result.error, 0u);
    if (GetParam().outcome == ProductFolderOutcome::Secured) {
        EXPECT_EQ(g_seen.setCalls, 1);
        // Exactly owner, DACL and the protected flag; group and SACL must stay untouched.
        EXPECT_EQ(g_seen.setWhat, static_cast<SECURITY_INFORMATION>(OWNER_SECURITY_INFORMATION |
                                                                     DACL_SECURITY_INFORMATION |
                                                                     PROTECTED_DACL_SECURITY_INFORMATION));
        EXPECT_FALSE(g_seen.setGroupOrSacl);
        ExpectTheDescriptor();
    } else {
        EXPECT_EQ(g_seen.setCalls, 0) << "a folder not taken was changed";
    }
    EXPECT_EQ(ReadFileBytes(product + L"\\user.dat"), "mine");
}

// Administrators and SYSTEM owners lead to Secured; every other owner, including a single user's
// SID, leads to NotAdministrators. The name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Owners, ExistingFolderOwner,
    testing::Values(OwnerCase{"Administrators", L"BA", ProductFolderOutcome::Secured},
                    OwnerCase{"System", L"SY", ProductFolderOutcome::Secured},
                    OwnerCase{"Users", L"BU", ProductFolderOutcome::NotAdministrators},
                    OwnerCase{"AuthenticatedUsers", L"AU", ProductFolderOutcome::NotAdministrators},
                    OwnerCase{"AUser", L"S-1-5-21-1004336348-1177238915-682003330-1001",
                              ProductFolderOutcome::NotAdministrators}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

TEST_F(ProductFolder, JunctionInItsPlaceIsRefusedEvenWhenAdministratorsOwnIt)
{
    const std::wstring product = m_temp / L"Vemora";
    CreateFolders(product);
    // The reparse attribute must win over an administrators owner, so no security is set through
    // the junction.
    Reply({L"BA", FILE_ATTRIBUTE_REPARSE_POINT});
    EXPECT_EQ(PrepareProductFolder(product).outcome, ProductFolderOutcome::ReparsePoint);
    EXPECT_EQ(g_seen.setCalls, 0);
}

TEST_F(ProductFolder, FileInItsPlaceIsRefused)
{
    const std::wstring product = m_temp / L"Vemora";
    ASSERT_TRUE(WriteFileBytes(product, "a file"));
    Reply({L"BA"});
    EXPECT_EQ(PrepareProductFolder(product).outcome, ProductFolderOutcome::NotAFolder);
    EXPECT_EQ(g_seen.setCalls, 0);
    // The file in the way is left as it was.
    EXPECT_EQ(ReadFileBytes(product), "a file");
}

TEST_F(ProductFolder, RouteThatIsAFileCannotHoldIt)
{
    ASSERT_TRUE(WriteFileBytes(m_temp / L"setup.txt", "picked in the dialog"));
    Reply({});
    // A path through a file cannot be created; the outcome carries the Windows error, which must
    // be nonzero.
    ProductFolderResult result = PrepareProductFolder(m_temp / L"setup.txt\\Vemora");
    EXPECT_EQ(result.outcome, ProductFolderOutcome::CannotCreate);
    EXPECT_NE(result.error, 0u);
    EXPECT_FALSE(result.Ready());
}

TEST_F(ProductFolder, DescriptorWindowsRefusesIsTold)
{
    const std::wstring product = m_temp / L"Vemora";
    CreateFolders(product);
    Reply({L"BA"});
    g_setResult = ERROR_ACCESS_DENIED;
    ProductFolderResult result = PrepareProductFolder(product);
    EXPECT_EQ(result.outcome, ProductFolderOutcome::CannotSecure);
    // The code SetSecurityInfo returned is passed on unchanged in result.error.
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
