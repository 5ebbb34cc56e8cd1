// Interactive form reading: the form dictionary, every field, and the field
// records of the model's FormFields.
#include "qxModelReader.h"

#include <algorithm>
#include <cmath>

#include "CodePage.h"
#include "qxCstPDFDocErrors.h"
#include "qxDecodeChain.h"
#include "qxNumberText.h"
#include "qxTextSearch.h"

namespace qx {

namespace {

using qxCstPDFDoc::EPDFFileCorruptedError;

// Real forms nest fields a few levels deep; the walk recurses once per level.
constexpr int kMaxFieldDepth = 64;

// Bit masks tested against a field's /Ff word: read-only and multiline are copied into each
// record, and the others steer GetFieldKind and ReadFieldOptions.
constexpr int32_t kFlagReadOnly = 1;
constexpr int32_t kFlagMultiline = 4096;
constexpr int32_t kFlagNoToggleToOff = 16384;
constexpr int32_t kFlagRadio = 32768;
constexpr int32_t kFlagPushButton = 65536;

// The values stored in TqxAcroFormField::Kind, in the order listed beside that member.
enum FieldKind : uint8_t { kPushButton = 0, kRadioButton = 1, kCheckBox = 2, kText = 3, kChoice = 4, kSignature = 5 };

// A state named by both a kid and its parent, or the Off a check box starts with, appears only
// once.
void AddOption(TqxAcroFormField& field, std::string option) {
    if (std::find(field.Options.begin(), field.Options.end(), option) == field.Options.end())
        field.Options.push_back(std::move(option));
}

// Gives the text of a string, or a name without its slash; any other object, or null, gives an
// empty string.
std::string ContentOf(const TqxPDFObject* object) {
    if (const auto* string = As<TqxPDFStringObject>(object)) return string->GetContent();
    if (const auto* name = As<TqxPDFNameObject>(object)) return name->GetBareName();
    return {};
}

}  // namespace

// FontReference is cloned so the copy owns its own object; Size stays at 0.
std::unique_ptr<TqxFontInfo> TqxFontInfo::Copy() const {
    auto copy = std::make_unique<TqxFontInfo>();
    copy->ResourceName = ResourceName;
    copy->FontReference = FontReference ? FontReference->Clone() : nullptr;
    copy->FontName = FontName;
    copy->FontSize = FontSize;
    copy->Bold = Bold;
    copy->Italic = Italic;
    copy->ColorText = ColorText;
    return copy;
}

// The push-button bit is tested before the radio bit, so flags 98304 (both set) give a push
// button; /Tx and /Sig map directly, and every other type, /Ch included, falls to kChoice.
uint8_t TqxModelReader::GetFieldKind(std::string_view fieldType, int32_t fieldFlags) {
    if (fieldType == "/Btn") {
        // A negative flag word (such as -1) is nonsense; such a button is a check box.
        if (fieldFlags < 0) return kCheckBox;
        if (fieldFlags & kFlagPushButton) return kPushButton;
        if (fieldFlags & kFlagRadio) return kRadioButton;
        return kCheckBox;
    }
    if (fieldType == "/Tx") return kText;
    if (fieldType == "/Sig") return kSignature;
    return kChoice;
}

// ---------------------------------------------------------------------------

void TqxModelReader::ReadAcroForm(int32_t objectNumber) {
    // Only an object that loads and holds a dictionary is read; anything else leaves the form
    // fields untouched.
    TqxPDFIndirectObject* object = LoadObject(objectNumber);
    if (auto* form = object ? As<TqxPDFDictObject>(object->Value.get()) : nullptr) ReadFormFields(*form);
}

void TqxModelReader::ReadAcroForm(TqxPDFDictObject& form) {
    // The move below hands over the same dictionary object, so the fields read here keep pointing
    // at it.
    ReadFormFields(form);
    // Only the catalog's own direct dictionary is converted; a form dictionary reached any other
    // way stays where it is.
    if (model_.Catalog->AcroForm.get() != &form) return;
    // The output always has its form dictionary as an indirect object.
    auto object = std::make_unique<TqxPDFIndirectObject>(documentID_, model_.ObjectStore->GetNextObjectNumber(), 0, true,
                                                         std::move(model_.Catalog->AcroForm));
    object->IncUseCount();
    model_.Catalog->AcroForm = std::make_unique<TqxPDFIndirectReference>(object->DocumentID, object->ObjectNumber, 0);
    model_.ObjectStore->Add(std::move(object));
}

void TqxModelReader::ReadFormFields(TqxPDFDictObject& form) {
    // Loads what these entries refer to, so those objects stay with the form even though only /DR
    // and /DA are read here.
    for (std::string_view key : {"/NeedAppearances", "/SigFlags", "/CO", "/DR", "/DA", "/Q", "/XFA"})
        loader_.LoadReferencedObjects(form.GetValue(key));

    const TqxPDFDictObject* fonts = nullptr;
    // The /Font dictionary of /DR gives the form-level fonts, where the inheritance of every
    // top-level field starts.
    if (TqxPDFObject* resources = form.GetValue("/DR"))
        if (TqxPDFDictObject* dict = model_.ObjectStore->ResolveDict(resources)) fonts = model_.ObjectStore->ResolveDict(dict->GetValue("/Font"));
    std::string appearance;
    if (TqxPDFStringObject* da = model_.ObjectStore->ResolveString(form.GetValue("/DA"))) appearance = da->GetContent();

    // /Fields of another kind lists no field: the form is kept as it stands,
    // as other readers keep it.
    TqxLoaded<TqxPDFArrayObject> fields;
    TqxPDFObject* listed = loader_.FollowReferences(form.GetValue("/Fields"), true, fields.Owner);
    // With no /Fields, FormFields is never created and keeps its earlier state.
    if (!listed) return;
    if (listed->ObjectType() != TqxPDFArrayObject::Kind) {
        Warning("the form's /Fields is not an array; no fields read");
        return;
    }
    fields.Object = static_cast<TqxPDFArrayObject*>(listed);
    model_.FormFields = std::make_unique<std::vector<std::unique_ptr<TqxAcroFormField>>>();
    // One visited set covers the whole tree, so a field shared by two top-level entries is read
    // only once.
    std::unordered_set<int32_t> visited;
    // Only indirect references are walked; a direct dictionary listed in /Fields is skipped.
    for (int i = 0; i < fields.Object->Count(); ++i)
        if (const auto* reference = As<TqxPDFIndirectReference>(fields.Object->GetItem(i)))
            ReadFormField(nullptr, {}, appearance, fonts, *reference, visited, 0);
}

void TqxModelReader::ReadFormField(TqxAcroFormField* parent, const std::string& parentName,
                                         const std::string& inheritedAppearance, const TqxPDFDictObject* inheritedFonts,
                                         const TqxPDFIndirectReference& reference,
                                         std::unordered_set<int32_t>& visited, int depth) {
    // A field listed again (a kid shared by two parents, or a loop back to
    // an ancestor) is the same object: walking it once per path would take
    // exponential time, and it is written once anyway.
    if (!visited.insert(reference.ObjectNumber).second) {
        Warning(FormatMessage("form field %d is listed more than once; read once", reference.ObjectNumber));
        return;
    }
    // Top-level fields are depth 0, so a field reached at depth 64 throws instead of being read.
    if (depth == kMaxFieldDepth)
        throw EPDFFileCorruptedError(FormatMessage("Form fields nested deeper than %d levels", kMaxFieldDepth));

    // An object already in the store is reused before anything is loaded from the file.
    TqxPDFIndirectObject* object = model_.ObjectStore->Find(&reference);
    if (!object) object = LoadObject(reference.ObjectNumber);
    auto* dict = object ? As<TqxPDFDictObject>(object->Value.get()) : nullptr;
    // A number that names no dictionary stays marked as visited but adds nothing.
    if (!dict) return;

    // A kid (a widget) gives its appearance states and its value to its parent.
    if (parent) {
        // ReadFieldValue leaves a parent that already has a value unchanged, so the parent's own
        // /V, or else the first kid with one, decides.
        ReadFieldOptions(*parent, *dict);
        ReadFieldValue(*parent, *dict);
    }

    int32_t annotFlags = 0;
    if (TqxPDFObject* f = dict->GetValue("/F")) {
        loader_.LoadReferencedObjects(f);
        if (const TqxPDFIntegerObject* value = model_.ObjectStore->ResolveInteger(f)) annotFlags = value->Value;
        // Each kid with /F overwrites the parent's flags, so the last such kid read wins.
        if (parent) parent->AnnotFlags = annotFlags;
    }
    const std::string defaultValue = ContentOf(dict->GetValue("/DV"));

    // An own /DA replaces the inherited text entirely; a /DA that is not a string keeps the
    // inherited text.
    std::string appearance = inheritedAppearance;
    if (TqxPDFObject* da = dict->GetValue("/DA")) {
        loader_.LoadReferencedObjects(da);
        if (const TqxPDFStringObject* text = model_.ObjectStore->ResolveString(da)) appearance = text->GetContent();
    }
    // A private clone, so merging this field's /DR never changes the dictionary its siblings
    // inherit.
    std::unique_ptr<TqxPDFDictObject> fonts = inheritedFonts ? CloneOf(*inheritedFonts) : nullptr;
    if (TqxPDFObject* resources = dict->GetValue("/DR")) {
        loader_.LoadReferencedObjects(resources);
        if (!fonts) fonts = std::make_unique<TqxPDFDictObject>();
        if (const TqxPDFDictObject* dr = model_.ObjectStore->ResolveDict(resources))
            fonts->Merge(model_.ObjectStore->ResolveDict(dr->GetValue("/Font")));
    }

    std::unique_ptr<TqxFontInfo> fontInfo = ReadFieldFont(appearance, fonts.get());
    // Every kid sets the parent's FontInfo, null included, so the last kid read decides it.
    if (parent) parent->FontInfo = fontInfo ? fontInfo->Copy() : nullptr;

    const TqxPDFIntegerObject* ff = model_.ObjectStore->ResolveInteger(dict->GetValue("/Ff"));
    const int32_t flags = ff ? ff->Value : 0;

    std::string name;
    TqxAcroFormField* field = nullptr;
    // A record needs both /T and /FT; names join with a dot, so parent addr and /T city give
    // addr.city.
    if (auto title = LoadString(dict->GetValue("/T"))) {
        name = parentName.empty() ? std::string() : parentName + ".";
        name += WideToAnsi(TqxPDFInfo::TextOfString(*title));
        if (auto type = LoadName(dict->GetValue("/FT"))) {
            auto record = std::make_unique<TqxAcroFormField>();
            record->ObjectStore = model_.ObjectStore.get();
            record->FieldObject = object;
            record->FullName = name;
            record->Kind = GetFieldKind(type->Value, flags);
            record->FieldFlags = flags;
            record->DefaultValue = defaultValue;
            record->AnnotFlags = annotFlags;
            record->ReadOnly = (flags & kFlagReadOnly) != 0;
            record->Multiline = (flags & kFlagMultiline) != 0;
            if (const TqxPDFIntegerObject* maxLen = model_.ObjectStore->ResolveInteger(dict->GetValue("/MaxLen")))
                record->MaxLen = maxLen->Value;
            if (const TqxPDFIntegerObject* q = model_.ObjectStore->ResolveInteger(dict->GetValue("/Q")))
                record->Quadding = static_cast<uint8_t>(q->Value & 0xFF);
            ReadFieldValue(*record, *dict);
            // Off goes in before the /AP states, so it is always a check box's first option and
            // AddOption keeps it from repeating.
            if (record->Kind == kCheckBox) record->Options.push_back("Off");
            ReadFieldOptions(*record, *dict);
            record->FontInfo = fontInfo ? fontInfo->Copy() : nullptr;
            // field stays null when no record is made, so the kids of such a node are read with no
            // parent to report to.
            field = record.get();
            model_.FormFields->push_back(std::move(record));
        }
    }

    // Every entry but /Kids has its references loaded to keep them with the field; each /Kids
    // array is walked one level deeper.
    for (int i = 0; i < dict->Count(); ++i) {
        if (dict->GetKey(i)->Value != "/Kids") {
            loader_.LoadReferencedObjects(dict->GetValueAt(i));
            continue;
        }
        TqxLoaded<TqxPDFArrayObject> kids = LoadArray(dict->GetValueAt(i), true);
        // Kids given otherwise are not fields, but what they refer to stays.
        if (kids.WrongKind) loader_.LoadReferencedObjects(dict->GetValueAt(i));
        // Only indirect-reference kids are walked, each inheriting this node's name, appearance
        // and merged fonts.
        for (int k = 0; kids.Object && k < kids.Object->Count(); ++k)
            if (const auto* kid = As<TqxPDFIndirectReference>(kids.Object->GetItem(k)))
                ReadFormField(field, name, appearance, fonts.get(), *kid, visited, depth + 1);
    }
}

void TqxModelReader::ReadFieldValue(TqxAcroFormField& field, TqxPDFDictObject& fieldDict) {
    // A value already set is kept, so a kid never overwrites its parent's value.
    if (!field.FieldValue.empty()) return;
    TqxPDFObject* value = model_.ObjectStore->Resolve(fieldDict.GetValue("/V"));
    // A stream value is decoded through its /Filter; a stream without data leaves the value empty.
    if (auto* stream = As<TqxPDFStreamObject>(value)) {
        if (stream->Data)
            field.FieldValue = DecodeStreamData(*stream->Data, model_.ObjectStore->Resolve(stream->Dict->GetValue("/Filter")))->Bytes();
    } else
        field.FieldValue = ContentOf(value);
}

void TqxModelReader::ReadFieldOptions(TqxAcroFormField& field, TqxPDFDictObject& fieldDict) {
    // Button options are the state names of the normal appearance dictionary, /AP /N.
    if (field.Kind == kRadioButton || field.Kind == kCheckBox) {
        TqxLoaded<TqxPDFDictObject> appearances = LoadDict(fieldDict.GetValue("/AP"), true);
        if (!appearances.Object) return;
        TqxLoaded<TqxPDFDictObject> normal = LoadDict(appearances.Object->GetValue("/N"), true);
        if (!normal.Object) return;
        // A radio group that may not be switched off never gets Off as an option.
        const bool skipOff = field.Kind == kRadioButton && (field.FieldFlags & kFlagNoToggleToOff);
        for (int i = 0; i < normal.Object->Count(); ++i) {
            std::string state = normal.Object->GetKey(i)->GetBareName();
            if (!(skipOff && state == "Off")) AddOption(field, std::move(state));
        }
    } else if (field.Kind == kChoice) {
        // Only a dictionary with /Opt replaces the list: a widget kid without
        // one must not wipe its parent's options.
        if (!fieldDict.GetValue("/Opt")) return;
        // A /Opt that is not an array still clears the list and leaves it empty.
        field.Options.clear();
        TqxLoaded<TqxPDFArrayObject> options = LoadArray(fieldDict.GetValue("/Opt"), true);
        for (int i = 0; options.Object && i < options.Object->Count(); ++i) {
            TqxPDFObject* option = options.Object->GetItem(i);
            if (const auto* text = As<TqxPDFStringObject>(option)) {
                field.Options.push_back(text->GetContent());
            } else if (const auto* pair = As<TqxPDFArrayObject>(option)) {
                // Only items at even positions are taken, so the pair [(a) (Apple)] adds just a.
                for (int k = 0; k < pair->Count(); k += 2)
                    if (const auto* part = As<TqxPDFStringObject>(pair->GetItem(k))) field.Options.push_back(part->GetContent());
            }
        }
    }
}

std::unique_ptr<TqxFontInfo> TqxModelReader::ReadFieldFont(const std::string& appearance,
                                                                  const TqxPDFDictObject* fonts) {
    // With no appearance text, or no fonts to look names up in, there is no font information at
    // all, not even a colour.
    if (appearance.empty() || !fonts) return nullptr;
    auto info = std::make_unique<TqxFontInfo>();
    std::string tokens;
    // rg takes three colour operands and g one; when both appear, rg is the one used.
    if (std::size_t rg = appearance.find("rg"); rg != std::string::npos) {
        ReadTokensBackward(appearance, static_cast<int>(rg) + 1, 3, tokens);
        info->ColorText = tokens + " rg";
    } else if (std::size_t g = appearance.find(" g"); g != std::string::npos) {
        ReadTokensBackward(appearance, static_cast<int>(g) + 1, 1, tokens);
        info->ColorText = tokens + " g";
    }
    std::size_t tf = appearance.find("Tf");
    // Without Tf only the colour is kept.
    if (tf == std::string::npos) return info;
    // " /Helv 12": the resource name and the size, each after one space.
    ReadTokensBackward(appearance, static_cast<int>(tf) + 1, 2, tokens);
    // For tokens " /Helv 12" the split is at 6, giving resourceName /Helv and size text 12.
    std::size_t split = tokens.find(' ', 1);
    if (split == std::string::npos) return info;
    std::string resourceName = tokens.substr(1, split - 1);
    double size = 0;
    try {
        size = StrToFloatDot(tokens.substr(split + 1));
    } catch (const EConvertError&) {
        // A size that does not parse returns the colour alone, with no font.
        return info;
    }
    TqxPDFObject* font = fonts->GetValue(resourceName);
    // A name missing from the fonts gives only the colour.
    if (!font) return info;
    info->ResourceName = resourceName;
    info->FontReference = font->Clone();
    info->Size = size;
    // FontSize is the rounded size, so 10.5 gives 11, while Size keeps the exact value.
    info->FontSize = static_cast<int>(std::lround(size));
    if (const TqxPDFDictObject* fontDict = model_.ObjectStore->ResolveDict(font)) {
        if (const auto* baseFont = As<TqxPDFNameObject>(fontDict->GetValue("/BaseFont"))) {
            const std::string base = baseFont->GetBareName();
            // The family is the base name cut at the first comma or hyphen: Helvetica-BoldOblique
            // gives Helvetica with Bold set, and Arial,BoldItalic gives Arial with Bold and
            // Italic.
            info->FontName = base.substr(0, base.find_first_of(",-"));
            info->Bold = base.find("Bold") != std::string::npos;
            info->Italic = base.find("Italic") != std::string::npos;
        }
    }
    return info;
}

}  // namespace qx
