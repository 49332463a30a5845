/* The GMime peer: parses a message file and decodes every leaf part to a null stream. */
#include <fcntl.h>
#include <gmime/gmime.h>
#include <stdio.h>

static void decode_part(GMimeObject *parent, GMimeObject *part, gpointer user_data) {
  (void)parent;
  (void)user_data;
  if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    if (inner) g_mime_message_foreach(inner, decode_part, NULL);
    return;
  }
  if (!GMIME_IS_PART(part)) return;
  GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
  if (!content) return;
  GMimeStream *sink = g_mime_stream_null_new();
  g_mime_data_wrapper_write_to_stream(content, sink);
  g_object_unref(sink);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: gmime_reader FILE\n");
    return 2;
  }
  g_mime_init();
  GMimeStream *stream = g_mime_stream_fs_open(argv[1], O_RDONLY, 0644, NULL);
  if (!stream) return 1;
  GMimeParser *parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
  if (!message) return 1;
  g_mime_message_foreach(message, decode_part, NULL);
  g_object_unref(message);
  g_object_unref(parser);
  g_object_unref(stream);
  g_mime_shutdown();
  return 0;
}
