# Writes a guide of the repository (Markdown) as the HTML page Help opens, titled with its first
# heading. Run with -DCMARK=<cmark-gfm> -DINPUT=<file.md> -DOUTPUT=<file.html>.
execute_process(COMMAND ${CMARK} --extension table --to html ${INPUT}
  OUTPUT_VARIABLE lw_body RESULT_VARIABLE lw_result)
if(NOT lw_result EQUAL 0)
  message(FATAL_ERROR "cmark-gfm could not read ${INPUT}")
endif()
file(STRINGS ${INPUT} lw_heading REGEX "^# " LIMIT_COUNT 1)
string(REGEX REPLACE "^# " "" lw_title "${lw_heading}")
string(REPLACE "&" "&amp;" lw_title "${lw_title}")
string(REPLACE "<" "&lt;" lw_title "${lw_title}")
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${lw_title}</title>
<style>
body { font-family: system-ui, sans-serif; line-height: 1.5; max-width: 46em; margin: 2em auto; padding: 0 1em; }
code { font-family: ui-monospace, monospace; font-size: 0.95em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
@media (prefers-color-scheme: dark) { body { background: #1e1e1e; color: #ddd; } th, td { border-color: #555; } }
</style>
</head>
<body>
${lw_body}</body>
</html>
")
