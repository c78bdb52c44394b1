// Plays one session in the browser terminal (term.html) in headless Chromium and writes what
// was on the screen at each checkpoint to the output file, one line a row after a line
// "check NAME": each cell its glyph, a 0x1F, "bold,fg,bg" and a 0x1E (colours 0-15, -1 the
// default). Then a line "log {...}" (telnet both ways, the answers to ESC [ 6 n) and, when
// something went wrong, "error ...".
//   node drive.js URL STEPS.json OUT.json
// STEPS.json: [{"wait": "text", "send": "keys", "check": "name"}, ...]: wait until the text
// has come since the last keys and the door has been quiet for a moment, take the screen
// when the step names a checkpoint, then type the keys (if any).
const fs = require('fs');
const puppeteer = require('puppeteer-core');

const [url, stepsFile, outFile] = process.argv.slice(2);
const steps = JSON.parse(fs.readFileSync(stepsFile, 'utf8'));
const QUIET_MS = 700, STEP_MS = 30000;   // as QUIET_MS in terminal_browser_test.cpp

async function main() {
  const browser = await puppeteer.launch({
    executablePath: process.env.VTX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const out = {checks: {}, log: null, error: null};
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction('window.vtx && window.vtx.log.open', {timeout: STEP_MS});
    for (const step of steps) {
      await page.waitForFunction(
        (text, quiet) => window.vtx.log.since_key.includes(text) &&
                         Date.now() - window.vtx.log.last_data >= quiet,
        {timeout: STEP_MS, polling: 50}, step.wait, QUIET_MS);
      if (step.check)
        out.checks[step.check] = await page.evaluate(() => window.vtx.rows());
      if (step.send)
        await page.evaluate((keys) => window.vtx.type(keys), step.send);
    }
  } catch (e) {
    out.error = String(e);
  }
  try {
    const pages = await browser.pages();
    out.log = await pages[pages.length - 1].evaluate(() => {
      const l = window.vtx.log;
      return {telnet_in: l.telnet_in, telnet_out: l.telnet_out, replies: l.replies,
              enter: l.enter};
    });
  } catch (e) {
    out.error = out.error || String(e);
  }
  await browser.close();
  let text = '';
  for (const [name, rows] of Object.entries(out.checks)) {
    text += 'check ' + name + '\n';
    for (const row of rows)
      text += row.map(([glyph, bold, fg, bg]) => glyph + '\x1f' + bold + ',' + fg + ',' + bg +
                                                  '\x1e').join('') + '\n';
  }
  text += 'log ' + JSON.stringify(out.log) + '\n';
  if (out.error)
    text += 'error ' + out.error.replace(/\n/g, ' ') + '\n';
  fs.writeFileSync(outFile, text);
}

main().catch((e) => { fs.writeFileSync(outFile, 'error ' + String(e) + '\n'); });
