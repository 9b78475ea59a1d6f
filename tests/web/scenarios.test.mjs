// The shared console scenarios on the page's real xterm.js screen, as the Win32
// tests run them on a real console: their keys typed into the page, their
// screens read back from what xterm.js shows, the same screens expected as on
// the in-memory console.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { keyName, openBrowser, openPage, waitFor } from './browser.mjs';

test('the console scenarios give their screens on the page', async (t) => {
  const session = await openBrowser();
  t.after(() => session.close());
  const { page, errors } = await openPage(session);
  await page.goto(`${session.origin}/tests/scenarios.html`);
  for (;;) {
    await waitFor(page, 'the scenario program to ask for keys or to finish',
      () => window.scenarioDriver?.request || window.scenarioDriver?.finished, undefined, { timeout: 20000 });
    const keys = await page.evaluate(() => window.scenarioDriver.request?.keys ?? null);
    if (keys === null) break;
    for (const key of keys) await page.keyboard.press(keyName(key));
    await page.evaluate(() => window.scenarioDriver.typed());
  }
  const results = await page.evaluate(() => window.scenarioDriver.results);
  assert.ok(results.length > 0, 'the scenario program reported no scenario');
  for (const scenario of results) {
    await t.test(scenario.name, (st) => {
      if (scenario.skipped) {
        st.skip(scenario.why);
        return;
      }
      assert.equal(scenario.result, scenario.expectedResult, 'what was read');
      assert.equal(scenario.screen, scenario.expectedScreen, 'the screen');
    });
  }
  assert.deepEqual(errors, []);
});
