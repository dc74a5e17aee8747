/*
 * Checks the text form of the asynchronous records in both directions, and the enum names used in
 * it. The printing tests fix exact texts, return values and behaviour in short buffers; the
 * parsing tests feed accepted and refused texts and look at what is left in the record. The round
 * trip joins both halves: generated records are printed, parsed and compared, alone and inside an
 * envelope. Parsing into an envelope allocates its header and payload, so the tests delete both.
 */
#include "AsyncEnumNames.h"
#include "AsyncRecordOps.h"
#include "AsyncRecordText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

std::string Text(const CVAsyncUpdate& u) {
    char buffer[8192];
    const uint16_t n = ky::ToString(u, buffer, sizeof buffer);
    // A return of 0 means the record has no text form; the empty string then lets Payload answer
    // that no payload was found.
    return n == 0 ? std::string() : std::string(buffer);
}

std::string Payload(const CVAsyncUpdate& u) {
    const std::string text = Text(u);
    const size_t at = text.find("PDU_");
    // The 5 stands for the four characters of PDU_ and the closing colon. For PDU_Input_0x0020:
    // that is 17 - 5 = 12 characters, Input_0x0020.
    return at == std::string::npos ? "<none>" : text.substr(at + 4, text.size() - at - 5);
}

TEST(AsyncRecordText, FreshUpdateHasTheFixedForm) {
    CVAsyncUpdate u;
    EXPECT_EQ(Text(u),
              "To_0x00000000:From_0x00000000:Class_0x00:Version_0x00:VM_0x0000ffff:Gain_Type_Noop:"
              "Gain_Setting_+0x0000:UpdateType_Unspecified:PDU_:");
}

TEST(AsyncRecordText, PayloadsByUpdateType) {
    CVAsyncUpdate change;
    change.updateType = UpdateChange;
    change.inputCount = change.outputCount = 2;
    change.inputs[0] = 1, change.outputs[0] = 2, change.inputs[1] = 3, change.outputs[1] = 4;
    EXPECT_EQ(Payload(change), "IOPairs0x0001->>>0x0002,0x0003->>>0x0004");

    CVAsyncUpdate presets;
    presets.updateType = UpdateLocalPreset;
    presets.presetCount = 2;
    presets.presets[0] = 5, presets.presets[1] = 6;
    EXPECT_EQ(Payload(presets), "LocalPresets0x0005,0x0006");

    CVAsyncUpdate gain;
    gain.updateType = UpdateGainSet;
    gain.gainSetting = -16;
    gain.inputCount = 2;
    gain.inputs[0] = 1, gain.inputs[1] = 2;
    EXPECT_EQ(Payload(gain), "SetInputGain@-0x0010_on_0x0001,0x0002");
    // With inputs emptied, the same record prints as a volume for its outputs: the list in use
    // chooses the wording.
    gain.inputCount = 0;
    gain.outputCount = 1;
    gain.outputs[0] = 9;
    EXPECT_EQ(Payload(gain), "SetVolume@-0x0010_on_0x0009");

    CVAsyncUpdate all;
    all.updateType = UpdateChangeToAll;
    all.inputCount = 1;
    all.inputs[0] = 0x20;
    EXPECT_EQ(Payload(all), "Input_0x0020");

    CVAsyncUpdate beat;
    beat.updateType = UpdateVMHeartbeat;
    // A row is made of the same index in all three lists; inputCount alone gives the number of
    // rows here, since the other counts stay 0.
    beat.inputCount = 2;
    beat.inputs[0] = 1, beat.outputs[0] = 2, beat.presets[0] = 3;
    beat.inputs[1] = 4, beat.outputs[1] = 5, beat.presets[1] = 6;
    EXPECT_EQ(Payload(beat), "VM_0x0001,MP_0x0002,Source_0x0003,VM_0x0004,MP_0x0005,Source_0x0006");

    CVAsyncUpdate diag;
    diag.updateType = UpdatePublishDiagnostic;
    // The text lies in inputs as raw bytes, two to an entry, so inputCount is 5 bytes and not 5
    // entries.
    std::memcpy(diag.inputs, "hello", 5);
    diag.inputCount = 5;
    diag.outputCount = 3;
    // High and low byte hold separate fields: 0x0201 is verbosity 2 and packet 1, and the high
    // byte of 0x0300 is the packet count 3.
    diag.outputs[0] = 0x1234, diag.outputs[1] = 0x0201, diag.outputs[2] = 0x0300;
    EXPECT_EQ(Payload(diag), "pid_0x1234,verbosity_0x02,pkt_0x01_of_0x03,length_0x0005__hello");
}

TEST(AsyncRecordText, UnnamedValuesGiveNothing) {
    // Starts non-empty so that the check on the first byte proves a refused record still writes an
    // empty string.
    char buffer[64] = "untouched";
    for (uint32_t type : {10u, 11u, 14u}) {
        CVAsyncUpdate u;
        u.updateType = type;
        EXPECT_EQ(ky::ToString(u, buffer, sizeof buffer), 0) << type;
        EXPECT_EQ(buffer[0], 0);
    }
    CVAsyncError fresh;  // error type 0 has no name
    EXPECT_EQ(ky::ToString(fresh, CVAsyncHeader{}, buffer, sizeof buffer), 0);
    CVAsyncUpdate tooMany;
    tooMany.updateType = UpdateLocalPreset;
    tooMany.presetCount = 129;
    EXPECT_EQ(ky::ToString(tooMany, buffer, sizeof buffer), 0);
}

TEST(AsyncRecordText, ShortBufferIsCutAndTerminated) {
    CVAsyncUpdate u;
    const std::string full = Text(u);
    char buffer[11];
    std::memset(buffer, 'x', sizeof buffer);
    // The result is the length of the whole text plus its closing zero, even when less fits. Of
    // size 10, nine characters and the zero are used, and the extra eleventh byte must keep its x.
    EXPECT_EQ(ky::ToString(u, buffer, 10), full.size() + 1);
    EXPECT_EQ(std::string(buffer), full.substr(0, 9));
    EXPECT_EQ(buffer[10], 'x');
    EXPECT_EQ(ky::ToString(u, buffer, 0), full.size() + 1);  // nothing written
    // Still the first character from the call before, so size 0 did not even write a closing zero.
    EXPECT_EQ(buffer[0], full[0]);
    char exact[256];
    EXPECT_EQ(ky::ToString(u, exact, static_cast<uint16_t>(full.size() + 1)), full.size() + 1);
    EXPECT_EQ(std::string(exact), full);
}

TEST(AsyncRecordText, ErrorTextWithHeader) {
    CVAsyncError e;
    e.errorType = AsyncAlarm;
    e.errRefinement = 1, e.errClass = 2, e.errCode = 3;
    // pduLength stays 0, yet the expected text has the whole message: printing does not cut it to
    // that length.
    std::strcpy(e.errMsg, "bad");
    CVAsyncHeader h{0x105, 0xFFDFFA, 1, 2};
    char buffer[512];
    ASSERT_GT(ky::ToString(e, h, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer,
                 "DataType_ErrorUpdate:To_0x00000105:From_0x00ffdffa:Class_0x01:Version_0x02:UpdateType_Alarm:"
                 "ErrRefinement_0x00000001:ErrClass_0x00000002:ErrCode_0x00000003:PDU_length_0x0000,ErrMsg_bad:");

    CVAsyncData envelope{&h, &e, ErrorUpdate};
    char viaEnvelope[512];
    ky::ToString(envelope, viaEnvelope, sizeof viaEnvelope);
    EXPECT_STREQ(viaEnvelope, buffer);
    envelope.dataType = 2;
    EXPECT_EQ(ky::ToString(envelope, viaEnvelope, sizeof viaEnvelope), 0);
}

TEST(AsyncRecordParse, ChangeParsesBack) {
    CVAsyncUpdate u;
    ASSERT_TRUE(ky::FromString(
        "To_0x00000001:From_0x00000002:Class_0x01:Version_0x00:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:"
        "UpdateType_Change:PDU_IOPairs0x0001->>>0x0002,0x0003->>>0x0004:",
        u));
    EXPECT_EQ(u.inputCount, 2);
    EXPECT_EQ(u.outputCount, 2);
    EXPECT_EQ(u.inputs[1], 3);
    EXPECT_EQ(u.outputs[1], 4);
    EXPECT_EQ(u.vm, 3u);
}

TEST(AsyncRecordParse, RefusedTextsLeaveTheRecordAlone) {
    const std::string head =
        "To_0x00000001:From_0x00000002:Class_0x01:Version_0x00:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:";
    // Length 0x0200 asks for 512 bytes where inputs holds 256, and 0x0009 asks for more than the
    // text has left. A semicolon does not separate pairs.
    const std::string refused[] = {
        head + "UpdateType_VMHeartbeat:PDU_VM_0x0001,MP_0x0002,Sorce_0x0003:",  // third key wrong
        head + "UpdateType_Change:PDU_IOPairs0x0001->>>0x00",                  // cut entry
        head + "UpdateType_Change:PDU_IOPairs0x0001->>>0x0002;0x0003->>>0x0004:",
        head + "UpdateType_Bogus:PDU_:",
        head + "UpdateType_LocalPreset:PDU_LocalPresets0x10000:",               // too many digits
        head + "UpdateType_GainSet:PDU_SetInputGain@0x0010_on_0x0001:",         // gain without sign
        head + "UpdateType_PublishDiagnostic:PDU_pid_0x0001,verbosity_0x01,pkt_0x01_of_0x01,length_0x0200__x:",
        head + "UpdateType_PublishDiagnostic:PDU_pid_0x0001,verbosity_0x01,pkt_0x01_of_0x01,length_0x0009__abc:",
        "To_0x0000:",
        "",
    };
    for (const auto& text : refused) {
        CVAsyncUpdate u;
        // 77 is neither the constructor's value nor the 3 in the texts, so a partial store would
        // show.
        u.vm = 77;
        EXPECT_FALSE(ky::FromString(text.c_str(), u)) << text;
        EXPECT_EQ(u.vm, 77u) << text;
    }
    // Too many list entries: 129 presets.
    std::string many = head + "UpdateType_LocalPreset:PDU_LocalPresets";
    for (int i = 0; i < 129; ++i) many += (i ? ",0x0001" : "0x0001");
    CVAsyncUpdate u;
    EXPECT_FALSE(ky::FromString((many + ":").c_str(), u));
    EXPECT_FALSE(ky::FromString(static_cast<const char*>(nullptr), u));
}

TEST(AsyncRecordParse, EmptyPayloadOfATypeThatNeedsOneStillStoresTheHeader) {
    CVAsyncUpdate u;
    // A leftover count that must be reset: the parse fails for want of pairs, but by then the
    // header fields are stored and this count is cleared. A false result therefore does not always
    // mean an unchanged record.
    u.inputCount = 3;
    EXPECT_FALSE(ky::FromString(
        "To_0x00000009:From_0x00000002:Class_0x01:Version_0x00:VM_0x00000003:Gain_Type_Set:Gain_Setting_+0x0000:"
        "UpdateType_Change:PDU_:",
        u));
    EXPECT_EQ(u.to, 9u);
    EXPECT_EQ(u.inputCount, 0);
    EXPECT_TRUE(ky::FromString(
        "To_0x00000009:From_0x00000002:Class_0x01:Version_0x00:VM_0x00000003:Gain_Type_Set:Gain_Setting_+0x0000:"
        "UpdateType_DisconnectAll:PDU_:",
        u));
}

TEST(AsyncRecordParse, ErrorMessageAndItsLimits) {
    CVAsyncError e;
    const char* good =
        "DataType_ErrorUpdate:To_0x00000105:From_0x00ffdffa:Class_0x01:Version_0x02:UpdateType_Panic:"
        "ErrRefinement_0x00000001:ErrClass_0x00000002:ErrCode_0x00000003:PDU_length_0x0005,ErrMsg_a:b:c:";
    // The length, not the next colon, ends the message: 5 takes in a:b:c, and the colon after it
    // closes the field.
    ASSERT_TRUE(ky::FromString(good, e));
    EXPECT_STREQ(e.errMsg, "a:b:c");
    EXPECT_EQ(e.errorType, AsyncPanic);

    CVAsyncError untouched;
    EXPECT_FALSE(ky::FromString(
        "UpdateType_Error:ErrRefinement_0x00000001:ErrClass_0x00000002:ErrCode_0x00000003:PDU_length_0x0080,ErrMsg_x:",
        untouched));  // 128 characters do not fit the message
    EXPECT_FALSE(ky::FromString(
        "UpdateType_Error:ErrRefinement_0x00000001:ErrClass_0x00000002:ErrCode_0x00000003:PDU_length_0x0010,ErrMsg_x:",
        untouched));  // longer than the text
    // Both texts carry code 3; the constructor's value shows that the code was not stored before
    // the length was refused.
    EXPECT_EQ(untouched.errCode, 0xFFFFFFFFu);
}

TEST(AsyncRecordParse, EnvelopeTakesItsTypeFromTheText) {
    CVAsyncData data;
    ASSERT_TRUE(ky::FromString(
        "DataType_ErrorUpdate:To_0x00000105:From_0x00ffdffa:Class_0x01:Version_0x02:UpdateType_Warning:"
        "ErrRefinement_0x00000001:ErrClass_0x00000002:ErrCode_0x00000003:PDU_length_0x0000,ErrMsg_:",
        data));
    EXPECT_EQ(data.dataType, ErrorUpdate);
    EXPECT_EQ(data.header->to, 0x105u);
    EXPECT_EQ(static_cast<CVAsyncError*>(data.data)->errorType, AsyncWarning);
    delete data.header;
    delete static_cast<CVAsyncError*>(data.data);

    CVAsyncData none;
    EXPECT_FALSE(ky::FromString("From_0x00000001:", none));
    EXPECT_EQ(none.header, nullptr);
}

// Generated records of every type that prints a payload come back equal.
TEST(AsyncRecordParse, RoundTripOfGeneratedRecords) {
    std::mt19937 random(7);
    // The text carries the gain type by name, so it is drawn from a list instead of at random.
    static const uint32_t kGains[] = {0, 1, 2, 3, 4, 5, 255};
    auto any16 = [&] { return static_cast<uint16_t>(random()); };
    const uint32_t types[] = {UpdateChange, UpdateStatus, UpdateChangeToAll, UpdateGainSet, UpdateLocalPreset,
                              UpdateVMHeartbeat, UpdatePublishDiagnostic, UpdateUnspecified, UpdateDSPSet};
    for (int round = 0; round < 200; ++round) {
        CVAsyncUpdate u;
        u.to = random(), u.from = random(), u.vm = random();
        u.msgClass = static_cast<uint8_t>(random()), u.version = static_cast<uint8_t>(random());
        u.gainType = kGains[random() % 7];
        u.gainSetting = static_cast<int16_t>(random());
        u.updateType = types[round % std::size(types)];
        // From 1 to 128, the full list; 0 is left out because a change with an empty payload does
        // not parse.
        const uint16_t n = static_cast<uint16_t>(1 + random() % 128);
        switch (u.updateType) {
            case UpdateChange:
            case UpdateStatus:
            case UpdateVMHeartbeat:
                u.inputCount = u.outputCount = n;
                if (u.updateType == UpdateVMHeartbeat) u.presetCount = n;
                // For a change or status the presets are filled as well but their count stays 0,
                // so the comparison passes over them.
                for (int i = 0; i < n; ++i) u.inputs[i] = any16(), u.outputs[i] = any16(), u.presets[i] = any16();
                break;
            case UpdateChangeToAll:
                u.inputCount = 1, u.inputs[0] = any16();
                break;
            case UpdateGainSet:
                // The number of types is odd, so parity alternates between gain records: round 3
                // fills inputs, round 12 outputs.
                if (round % 2) {
                    u.inputCount = n;
                    for (int i = 0; i < n; ++i) u.inputs[i] = any16();
                } else {
                    u.outputCount = n;
                    for (int i = 0; i < n; ++i) u.outputs[i] = any16();
                }
                break;
            case UpdateLocalPreset:
                u.presetCount = n;
                for (int i = 0; i < n; ++i) u.presets[i] = any16();
                break;
            case UpdatePublishDiagnostic: {
                // Between 1 and 63 bytes: n = 62 gives 63, n = 63 gives 1.
                u.inputCount = static_cast<uint16_t>(n % 63 + 1);
                char* text = reinterpret_cast<char*>(u.inputs);
                for (int i = 0; i < u.inputCount; ++i) text[i] = static_cast<char>('a' + random() % 26);
                // The text has no field for this count, so it must equal what the parser sets by
                // itself for the records to match.
                u.outputCount = 5;
                // The text shows only the high byte, the packet count; random low bits would be
                // lost and break the comparison.
                u.outputs[0] = any16(), u.outputs[1] = any16(), u.outputs[2] = static_cast<uint16_t>(any16() & 0xFF00);
                break;
            }
            default:
                break;
        }
        const std::string text = Text(u);
        ASSERT_FALSE(text.empty());
        CVAsyncUpdate back;
        ASSERT_TRUE(ky::FromString(text.c_str(), back)) << text;
        EXPECT_TRUE(back == u) << text;
        EXPECT_EQ(Text(back), text);

        CVAsyncHeader header{u.to, u.from, u.msgClass, u.version};
        CVAsyncData envelope{&header, &u, StatusUpdate};
        CVAsyncData parsed;
        // An update's text has no DataType_ field, so the envelope must settle on StatusUpdate
        // without one.
        ASSERT_TRUE(ky::FromString(text.c_str(), parsed));
        EXPECT_TRUE(parsed == envelope);
        delete parsed.header;
        delete static_cast<CVAsyncUpdate*>(parsed.data);
    }
}

TEST(AsyncEnumNames, NamesBothWaysAndTheirErrors) {
    EXPECT_EQ(ky::CVAsyncUpdateType2String(13), "PublishDiagnostic");
    EXPECT_EQ(ky::String2CVGainType("Noop"), 255u);
    EXPECT_EQ(ky::String2CVAsyncErrorType("Panic"), 4u);
    EXPECT_EQ(ky::CVAsyncDataType2String(1), "ErrorUpdate");
    // Turns a thrown exception into its message; a call that does not throw gives a text that
    // matches none of the expected ones.
    auto message = [](auto call) {
        try {
            call();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([] { ky::CVAsyncErrorType2String(0); }), "Unrecognized CVAsyncErrorType");
    EXPECT_EQ(message([] { ky::String2CVAsyncDataType("statusupdate"); }), "Unrecognized CVAsyncDataType");
    EXPECT_EQ(message([] { ky::CVAsyncUpdateType2String(10); }), "Unrecognized CVAsyncUpdateType");
    EXPECT_EQ(message([] { ky::String2CVGainType("Loud"); }), "Unrecognized CVAsyncUpdateType");
}

}  // namespace
