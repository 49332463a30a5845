// Bundles js/parsers.js and the pinned npm packages into one script for JavaScriptCore:
// an immediately invoked function that leaves __letterwiseParse as its only global.
import { build } from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const outfile = process.argv[2];
if (!outfile) {
  console.error('usage: node js/build.mjs OUTFILE');
  process.exit(2);
}

await build({
  entryPoints: [path.join(here, 'parsers.js')],
  outfile,
  bundle: true,
  format: 'iife',
  platform: 'neutral',
  mainFields: ['module', 'main'],
  target: 'es2022',
  // The Outlook reader's iconv-lite becomes our small decoder over TextDecoder.
  alias: { 'iconv-lite': path.join(here, 'iconv-lite.js') },
  legalComments: 'inline',
  logLevel: 'warning',
});
