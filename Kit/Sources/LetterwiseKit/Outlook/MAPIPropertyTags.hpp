#pragma once

// The property ids and types of the tags an Outlook file is read by, named after their
// MS-OXPROPS tags so that a reader of the Outlook code sees which property is meant.

namespace letterwise::MAPIPropertyId {

inline constexpr int subject = 0x0037;                       // PidTagSubject
inline constexpr int clientSubmitTime = 0x0039;              // PidTagClientSubmitTime
inline constexpr int messageDeliveryTime = 0x0E06;           // PidTagMessageDeliveryTime
inline constexpr int senderName = 0x0C1A;                    // PidTagSenderName
inline constexpr int senderEmailAddress = 0x0C1F;            // PidTagSenderEmailAddress
inline constexpr int senderAddressType = 0x0C1E;             // PidTagSenderAddressType
inline constexpr int senderSmtpAddress = 0x5D01;             // PidTagSenderSmtpAddress
inline constexpr int sentRepresentingName = 0x0042;          // PidTagSentRepresentingName
inline constexpr int sentRepresentingEmailAddress = 0x0065;  // PidTagSentRepresentingEmailAddress
inline constexpr int sentRepresentingAddressType = 0x0064;   // PidTagSentRepresentingAddressType
inline constexpr int sentRepresentingSmtpAddress = 0x5D02;   // PidTagSentRepresentingSmtpAddress
inline constexpr int displayName = 0x3001;                   // PidTagDisplayName
inline constexpr int emailAddress = 0x3003;                  // PidTagEmailAddress
inline constexpr int addressType = 0x3002;                   // PidTagAddressType
inline constexpr int smtpAddress = 0x39FE;                   // PidTagSmtpAddress
inline constexpr int recipientType = 0x0C15;                 // PidTagRecipientType: 1 to, 2 cc, 3 bcc
inline constexpr int body = 0x1000;                          // PidTagBody
inline constexpr int html = 0x1013;                          // PidTagHtml
inline constexpr int rtfCompressed = 0x1009;                 // PidTagRtfCompressed
inline constexpr int internetCodePage = 0x3FDE;              // PidTagInternetCodepage
inline constexpr int messageCodePage = 0x3FFD;               // PidTagMessageCodepage
inline constexpr int messageLocaleId = 0x3FF1;               // PidTagMessageLocaleId
inline constexpr int attachData = 0x3701;                    // PidTagAttachDataBinary or the embedded message
inline constexpr int attachFilename = 0x3704;                // PidTagAttachFilename
inline constexpr int attachMethod = 0x3705;                  // PidTagAttachMethod: 5 an embedded message
inline constexpr int attachLongFilename = 0x3707;            // PidTagAttachLongFilename
inline constexpr int attachContentId = 0x3712;               // PidTagAttachContentId
inline constexpr int attachFlags = 0x3714;                   // PidTagAttachFlags: 4 rendered in the body
inline constexpr int attachMimeTag = 0x370E;                 // PidTagAttachMimeTag
inline constexpr int transportMessageHeaders = 0x007D;       // PidTagTransportMessageHeaders
inline constexpr int internetMessageId = 0x1035;             // PidTagInternetMessageId

}  // namespace letterwise::MAPIPropertyId

namespace letterwise::MAPIPropertyType {

inline constexpr int integer16 = 0x0002;
inline constexpr int integer32 = 0x0003;
inline constexpr int floating32 = 0x0004;
inline constexpr int floating64 = 0x0005;
inline constexpr int currency = 0x0006;
inline constexpr int floatingTime = 0x0007;
inline constexpr int errorCode = 0x000A;
inline constexpr int boolean = 0x000B;
inline constexpr int integer64 = 0x0014;
inline constexpr int string8 = 0x001E;
inline constexpr int unicodeString = 0x001F;
inline constexpr int time = 0x0040;
inline constexpr int guid = 0x0048;
inline constexpr int binary = 0x0102;
// Set on a type whose property holds a list of values.
inline constexpr int multiValued = 0x1000;

}  // namespace letterwise::MAPIPropertyType
