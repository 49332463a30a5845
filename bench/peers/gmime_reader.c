/* The GMime peer, in two kinds of work:
 *   gmime_reader --parse-only FILE   parses the message, reads the headers a reader shows and
 *                                    every part's file name, and decodes the text parts (the
 *                                    bodies) but no attachment: what `parse` does with a
 *                                    message whose attachments carry no Content-ID;
 *   gmime_reader --decode-all FILE   the same, with every leaf part decoded: what `parse`
 *                                    does when every attachment carries one.
 * Decoded bytes go to a null stream. */
#include <fcntl.h>
#include <gmime/gmime.h>
#include <stdio.h>
#include <string.h>

static gboolean decode_all;

static void decode_to_null(GMimePart *part) {
  GMimeDataWrapper *content = g_mime_part_get_content(part);
  if (!content) return;
  GMimeStream *sink = g_mime_stream_null_new();
  g_mime_data_wrapper_write_to_stream(content, sink);
  g_object_unref(sink);
}

static void visit_part(GMimeObject *parent, GMimeObject *part, gpointer user_data) {
  (void)parent;
  (void)user_data;
  if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    if (inner) g_mime_message_foreach(inner, visit_part, NULL);
    return;
  }
  if (!GMIME_IS_PART(part)) return;
  GMimePart *leaf = GMIME_PART(part);
  const char *filename = g_mime_part_get_filename(leaf);
  (void)filename;
  gboolean is_text = g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "*");
  if (decode_all || (is_text && !g_mime_part_is_attachment(leaf))) decode_to_null(leaf);
}

int main(int argc, char **argv) {
  if (argc != 3 || (strcmp(argv[1], "--parse-only") != 0 && strcmp(argv[1], "--decode-all") != 0)) {
    fprintf(stderr, "usage: gmime_reader --parse-only|--decode-all FILE\n");
    return 2;
  }
  decode_all = strcmp(argv[1], "--decode-all") == 0;
  g_mime_init();
  GMimeStream *stream = g_mime_stream_fs_open(argv[2], O_RDONLY, 0644, NULL);
  if (!stream) return 1;
  GMimeParser *parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
  if (!message) return 1;
  const char *subject = g_mime_message_get_subject(message);
  InternetAddressList *from = g_mime_message_get_from(message);
  InternetAddressList *to = g_mime_message_get_to(message);
  GDateTime *date = g_mime_message_get_date(message);
  (void)subject;
  (void)from;
  (void)to;
  (void)date;
  g_mime_message_foreach(message, visit_part, NULL);
  g_object_unref(message);
  g_object_unref(parser);
  g_object_unref(stream);
  g_mime_shutdown();
  return 0;
}
