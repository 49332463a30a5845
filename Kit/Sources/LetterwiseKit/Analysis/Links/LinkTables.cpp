/*
 * Answers which hosts shorten, track or rewrite links, from fixed arrays compiled into the
 * program. Shorteners and trackers are copied into hash tables on the first lookup, while gateways
 * are handed out as an ordered array for the caller to walk. Lookups match the whole string
 * exactly, so the caller must pass a lower-case host or registrable domain. The views handed out
 * point at string literals and stay valid for the whole run.
 */
#include "LetterwiseKit/Analysis/Links/LinkTables.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace letterwise::LinkInspector {
namespace {

// The array size must equal the number of entries: one too many fails to compile, while one too
// few leaves an empty view at the end, and an empty host would then count as a shortener.
constexpr std::array<std::string_view, 42> shortenerList{{
    // General public shorteners.
    "bit.ly", "j.mp", "tinyurl.com", "tiny.one", "is.gd", "v.gd", "goo.gl", "rb.gy", "cutt.ly", "shorturl.at",
    "tiny.cc", "t.ly", "gg.gg", "s.id", "clck.ru",
    // Social networks and blogs.
    "t.co", "lnkd.in", "fb.me", "redd.it", "pin.it", "wp.me",
    // Social-media scheduling and automation tools.
    "ow.ly", "buff.ly", "dlvr.it", "hubs.ly", "trib.al", "ift.tt",
    // Branded links.
    "rebrand.ly", "bl.ink", "short.gy", "dub.sh", "snip.ly", "lnk.to",
    // Shorteners paid for by advertising before the destination.
    "adf.ly", "shorte.st", "ouo.io", "bc.vc", "exe.io",
    // Short links behind printed QR codes.
    "qrco.de", "qr.net", "l.ead.me",
    // A link-in-bio page: one address that leads on to many.
    "linktr.ee",
}};

// Registrable domains under which e-mail marketing and transactional-mail services
// rewrite links to count clicks.
constexpr std::array<std::pair<std::string_view, std::string_view>, 39> trackerList{{
    {"list-manage.com", "Mailchimp"},
    {"mailchi.mp", "Mailchimp"},
    {"mandrillapp.com", "Mandrill"},
    {"sendgrid.net", "SendGrid"},
    {"hubspotlinks.com", "HubSpot"},
    {"hubspotemail.net", "HubSpot"},
    {"exct.net", "Salesforce Marketing Cloud"},
    {"rs6.net", "Constant Contact"},
    {"constantcontact.com", "Constant Contact"},
    {"createsend.com", "Campaign Monitor"},
    {"createsend1.com", "Campaign Monitor"},
    {"cmail19.com", "Campaign Monitor"},
    {"cmail20.com", "Campaign Monitor"},
    {"klclick.com", "Klaviyo"},
    {"klclick1.com", "Klaviyo"},
    {"klaviyomail.com", "Klaviyo"},
    {"klaviyo.com", "Klaviyo"},
    {"mlsend.com", "MailerLite"},
    {"mailerlite.com", "MailerLite"},
    {"spgo.io", "SparkPost"},
    {"awstrack.me", "Amazon SES"},
    {"mjt.lu", "Mailjet"},
    {"sendibt2.com", "Brevo"},
    {"sendibt3.com", "Brevo"},
    {"sendinblue.com", "Brevo"},
    {"convertkit-mail.com", "Kit"},
    {"convertkit-mail2.com", "Kit"},
    {"pstmrk.it", "Postmark"},
    {"intercom-clicks.com", "Intercom"},
    {"customeriomail.com", "Customer.io"},
    {"emarsys.net", "Emarsys"},
    {"en25.com", "Oracle Eloqua"},
    {"eloqua.com", "Oracle Eloqua"},
    {"marketo.com", "Marketo"},
    {"pardot.com", "Pardot"},
    {"emltrk.com", "Litmus"},
    {"icptrack.com", "iContact"},
    {"e2ma.net", "Emma"},
    {"mailtrack.io", "Mailtrack"},
}};

// No suffix here lies under another; a row added for a subdomain of a listed host must stand
// before that host, or the broader row wins. The parameter is empty for embeddedPath and hidden,
// which read no query parameter.
constexpr std::array<Gateway, 11> gatewayList{{
    {"safelinks.protection.outlook.com", "Microsoft Defender Safe Links", "url", Wrapping::parameter},
    {"safelinks.protection.office365.us", "Microsoft Defender Safe Links", "url", Wrapping::parameter},
    {"urldefense.proofpoint.com", "Proofpoint URL Defense", "u", Wrapping::encodedParameter},
    {"urldefense.com", "Proofpoint URL Defense", "", Wrapping::embeddedPath},
    {"linkprotect.cudasvc.com", "Barracuda Link Protection", "a", Wrapping::parameter},
    {"protect-us.mimecast.com", "Mimecast URL Protect", "", Wrapping::hidden},
    {"protect-eu.mimecast.com", "Mimecast URL Protect", "", Wrapping::hidden},
    {"protect2.fireeye.com", "Trellix / FireEye", "u", Wrapping::parameter},
    {"secure-web.cisco.com", "Cisco Secure Email", "", Wrapping::hidden},
    {"google.com", "Google redirect", "q", Wrapping::searchRedirect},
    {"l.facebook.com", "Facebook redirect", "u", Wrapping::parameter},
}};

}  // namespace

const std::array<Gateway, 11>& gateways() { return gatewayList; }

bool isShortener(std::string_view host) {
  static const std::unordered_set<std::string_view> table(shortenerList.begin(), shortenerList.end());
  return table.contains(host);
}

// Counts distinct entries through a fresh set, so a host listed twice makes the result smaller
// than the array.
std::size_t shortenerCount() { return std::unordered_set<std::string_view>(shortenerList.begin(), shortenerList.end()).size(); }

std::optional<std::string_view> trackerName(std::string_view registrableDomain) {
  static const std::unordered_map<std::string_view, std::string_view> table(trackerList.begin(), trackerList.end());
  const auto found = table.find(registrableDomain);
  // An unlisted domain gives nothing rather than an empty name.
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// Distinct domains, not services: the two Mailchimp rows count as two.
std::size_t trackerCount() {
  return std::unordered_map<std::string_view, std::string_view>(trackerList.begin(), trackerList.end()).size();
}

// Scans the rows by exact, case-sensitive name; "Campaign Monitor" gives 4 and an unknown name 0.
std::size_t trackerDomainCount(std::string_view name) {
  return static_cast<std::size_t>(
      std::count_if(trackerList.begin(), trackerList.end(), [&](const auto& row) { return row.second == name; }));
}

std::optional<TrackerPath> trackerPath(std::string_view registrableDomain) {
  // This domain has no row in trackerList, so trackerName finds nothing for it; the caller must
  // still compare the link's path with the prefix. The closing slash keeps a path such as
  // "/redirected" from matching.
  if (registrableDomain == "substack.com") return TrackerPath{"/redirect/", "Substack"};
  return std::nullopt;
}

}  // namespace letterwise::LinkInspector
