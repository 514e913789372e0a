#pragma once
// The preset document a shop owner keeps on this machine: the app keys and secrets of their own
// Open API app, typed into the window or given to the command line. It lives in a folder
// "preset" beside the options file, both readable by the owner alone from the moment they
// exist, and the options file's preset address points at it, so start-up loads it like any
// other preset document.
//
// The document holds each key and secret as typed. The restore settings written with it (a
// rotation offset beyond the longest text allowed, lengths of 1) make the loader's "last
// (length - offset)" counts negative and its "first offset" counts cover the whole stored text,
// so every entry is restored exactly, whatever its length.
//
// Every change reads the document anew and writes it whole through a temporary file, so an edit
// made by hand in the meantime is what gets changed, and a failed write changes nothing.

#include "package/Credentials.h"
#include "package/WorkerContext.h"
#include "settings/ServerSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace package {

// The restore settings of the local document.
inline constexpr int kLocalRotationOffset = 129;
inline constexpr int kLocalKeyLength = 1;
inline constexpr int kLocalSecretLength = 1;
// The longest key or secret the local document restores exactly (kLocalRotationOffset - 1).
inline constexpr std::size_t kMaxCredentialLength = 128;

// Where the local document of the options file `optionsPath` lives (native paths).
std::string LocalPresetFolder(const std::string& optionsPath);       // <options folder>/preset
std::string LocalPresetDocumentPath(const std::string& optionsPath); // .../preset/logo.xml
// The preset address of the local document: the address of its folder (FileAddress),
// percent-encoded.
std::string LocalPresetAddress(const std::string& optionsPath);

// The settings that load the local document: `server` with its preset address and restore
// settings replaced.
settings::ServerSettings WithLocalPreset(settings::ServerSettings server,
                                         const std::string& optionsPath);

enum class PresetKind {
    None,  // no preset address: saving keys makes the local document
    Local, // the local document of this options file: keys may be added and removed
    Other, // a preset service or a document elsewhere: shown, never changed
};
PresetKind KindOfPreset(const settings::ServerSettings& server, const std::string& optionsPath);

// The document's bytes: one element per credential, its texts as they are.
std::string LocalPresetBytes(const ApiCredentialList& credentials);

// A key or secret as the user gave it, checked before it joins the list.
struct EntryCheck {
    bool accepted = false;
    ApiCredential credential;       // trimmed
    std::vector<std::string> notes; // GBK: what was changed (spaces taken away)
    std::string message;            // GBK: why it was refused
};
// Spaces (half- and full-width), tabs and line ends around either text are taken away; an
// empty text, a character outside printable ASCII, a text longer than kMaxCredentialLength and
// a key already in `existing` are refused.
EntryCheck CheckNewEntry(std::string_view appKey, std::string_view appSecret,
                         const ApiCredentialList& existing);

// A key and a secret as typed (UTF-8, as a window or a terminal gives them), before they become
// the program's text: a character the document cannot hold (an emoji, Thai or another script
// outside the code page, a byte that is no UTF-8) would become "?" and be stored so. The refusal
// message (GBK), or empty when both texts can be held; CheckNewEntry judges the rest.
std::string TypedEntryProblem(std::string_view appKeyUtf8, std::string_view appSecretUtf8);

// How a change of the local document ended; the numbers are the command line's exit codes.
enum class PresetEditStatus {
    Done = 0,
    BadInput = 2,   // the entry was refused, or the key to remove is not in the document
    Unreadable = 3, // the document exists but cannot be read (not a document, no access)
    Unwritable = 4, // the document or the options file cannot be written; nothing changed
};

struct PresetEdit {
    PresetEditStatus status = PresetEditStatus::Done;
    std::string message;            // GBK; empty when done
    std::vector<std::string> notes; // GBK: what was changed about the entry
    ApiCredentialList credentials;  // the document's entries after the change
    bool done() const { return status == PresetEditStatus::Done; }
};

// The entries of the local document. A document that does not exist yet reads as done with no
// entry; one that cannot be read as Unreadable.
PresetEdit ReadLocalPreset(const std::string& optionsPath);

// Writes `credentials` as the local document (its folder made owner-only first) and points the
// options file's preset at it when it names no preset or another local one. A preset service
// (or a document elsewhere) the options file names is never replaced: the keys are then kept
// beside it, and LoadPresetWithOwnKeys loads both. Unwritable when either write fails; the
// document is then put back as it was.
PresetEdit SaveLocalPreset(const std::string& optionsPath, const ApiCredentialList& credentials);

// Reads the document, checks the entry and saves the document with it at the end. Unwritable,
// with nothing changed, when the options file's preset is a service or a document elsewhere.
PresetEdit AddAppKey(const std::string& optionsPath, std::string_view appKey,
                     std::string_view appSecret);

// Reads the document and saves it without the entry of `appKey` (spaces around it ignored);
// refused like AddAppKey for a preset elsewhere. With keepOne, the last entry is not removed
// (BadInput), so the program keeps a key to work with.
PresetEdit RemoveAppKey(const std::string& optionsPath, std::string_view appKey,
                        bool keepOne = false);

// The credentials start-up and the command line work with: those of the preset; and when the
// preset is a service or a document elsewhere, the keys of the local document kept beside it
// after them (a key already given by the preset is not repeated). When the preset brings none,
// the own keys alone; `problem` still says why the preset brought none.
PresetLoad LoadPresetWithOwnKeys(const settings::ServerSettings& server,
                                 const std::string& optionsPath);

// Whether trying the preset again may help: it is set, so a failure may have been passing (a
// network blip at start).
bool PresetRetryMayHelp(const PresetLoad& load);

// A secret as it may be shown: asterisks, and the last two characters of a long one.
std::string MaskSecret(std::string_view secret);

} // namespace package
