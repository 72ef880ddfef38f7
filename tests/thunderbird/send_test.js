"use strict";
// Runs the extension's sending logic under node against a stand-in for Thunderbird's API and a
// scripted native host: the order of the requests, one at a time on one port, and that no
// message goes missing without a line in the report.
//   node send_test.js PATH/TO/send.js PATH/TO/background.js

const assert = require("node:assert/strict");
const fs = require("node:fs");
const test = require("node:test");

// The script takes the mail client's API as an argument everywhere, so it can be loaded as the
// body of a function in this realm (its arrays then compare equal to the tests' own).
const source = fs.readFileSync(process.argv[2], "utf8");
const background = fs.readFileSync(process.argv[3], "utf8");
const load = new Function(
  `${source}\nreturn { vorrelSend, vorrelSelection, vorrelBase64, vorrelReport, vorrelTooMany };`
);

const tick = () => new Promise((resolve) => setImmediate(resolve));

// A native host that answers each request with the next scripted step:
//   { ok: true, task: 7 } or any other object: answered as it is
//   "die": the host ends (the port disconnects) instead of answering
//   "absent": the host cannot be started (the port disconnects at once)
function fakeHost(steps) {
  const host = { connects: 0, requests: [], overlaps: 0, disconnectedByUs: 0, busy: false };
  host.connectNative = (name) => {
    host.connects += 1;
    host.name = name;
    const onMessage = [];
    const onDisconnect = [];
    let dead = false;
    const port = {
      error: null,
      onMessage: { addListener: (f) => onMessage.push(f) },
      onDisconnect: { addListener: (f) => onDisconnect.push(f) },
      disconnect() {
        assert.ok(!dead, "disconnect of a port that is already gone");
        dead = true;
        host.disconnectedByUs += 1;
      },
      postMessage(body) {
        assert.ok(!dead, "postMessage on a port that is gone");
        if (host.busy) {
          host.overlaps += 1;
        }
        host.busy = true;
        host.requests.push(Buffer.from(body.message, "base64").toString("latin1"));
        const step = steps.shift();
        setImmediate(() => {
          host.busy = false;
          if (step === "die") {
            dead = true;
            onDisconnect.forEach((f) => f(port));
          } else {
            onMessage.forEach((f) => f(step));
          }
        });
      },
    };
    if (steps[0] === "absent") {
      steps.shift();
      setImmediate(() => {
        dead = true;
        port.error = { message: "No such native application vorrel_mail" };
        onDisconnect.forEach((f) => f(port));
      });
    }
    return port;
  };
  return host;
}

function header(n) {
  return { id: n, subject: `Mail ${n}` };
}

function fakeMessenger(host, { unreadable = [], pages = {} } = {}) {
  const asked = { getRaw: [], continueList: [] };
  return {
    asked,
    runtime: { connectNative: host.connectNative },
    messages: {
      async getRaw(id, options) {
        asked.getRaw.push([id, options]);
        await tick();
        if (unreadable.includes(id)) {
          throw new Error("gone from the folder");
        }
        return { arrayBuffer: async () => new TextEncoder().encode(`raw ${id}`).buffer };
      },
      async continueList(id) {
        asked.continueList.push(id);
        await tick();
        return pages[id];
      },
    },
  };
}

const OK = { ok: true, task: 1 };
const UNREACHABLE = "Vorrel could not be reached: ";

// name, the host's steps, unreadable ids, what the host receives, the failures reported
const SEND_CASES = [
  ["three messages, all stored", [OK, OK, OK], [], ["raw 1", "raw 2", "raw 3"], []],
  ["a refusal stops nothing", [OK, { ok: false, error: "You are not a Vorrel user." }, OK], [],
    ["raw 1", "raw 2", "raw 3"], [["Mail 2", "You are not a Vorrel user.", false]]],
  ["a cancelled dialog is no failure", [OK, { ok: false, cancelled: true }, OK], [],
    ["raw 1", "raw 2", "raw 3"], []],
  ["a refusal Vorrel showed itself is not shown again",
    [OK, { ok: false, error: "Nothing to send...", shown: true }, OK], [], ["raw 1", "raw 2", "raw 3"],
    []],
  ["an answer that makes no sense", [OK, "what?", {}], [], ["raw 1", "raw 2", "raw 3"],
    [["Mail 2", "Vorrel gave an answer that could not be read.", false],
     ["Mail 3", "Vorrel gave an answer that could not be read.", false]]],
  ["the host cannot be started", ["absent"], [], [],
    [1, 2, 3].map((n) => [`Mail ${n}`, `${UNREACHABLE}No such native application vorrel_mail`, true])],
  ["the host ends in the middle", [OK, "die"], [], ["raw 1", "raw 2"],
    [2, 3].map((n) => [`Mail ${n}`, `${UNREACHABLE}the program ended without an answer`, true])],
  ["an unreadable message is named, the others go on", [OK, OK], [2], ["raw 1", "raw 3"],
    [["Mail 2", "The message could not be read: gone from the folder", false]]],
];

for (const [name, steps, unreadable, received, failures] of SEND_CASES) {
  test(`send: ${name}`, async () => {
    const host = fakeHost([...steps]);
    const messenger = fakeMessenger(host, { unreadable });
    const send = load();
    const got = await send.vorrelSend(messenger, [header(1), header(2), header(3)]);

    assert.deepEqual(host.requests, received);
    assert.deepEqual(
      got.map((f) => [f.subject, f.reason, Boolean(f.unreachable)]),
      failures
    );
    assert.equal(host.connects, 1, "one port per click");
    assert.equal(host.name, "vorrel_mail");
    assert.equal(host.overlaps, 0, "a request was sent before the answer to the one before");
    const hostGone = steps.includes("die") || steps.includes("absent");
    assert.equal(host.disconnectedByUs, hostGone ? 0 : 1, "the port is closed after the last answer");
    for (const [, options] of messenger.asked.getRaw) {
      assert.deepEqual({ ...options }, { data_format: "File" });
    }
  });
}

test("send: nothing selected opens no port", async () => {
  const host = fakeHost([]);
  const messenger = fakeMessenger(host);
  const got = await load().vorrelSend(messenger, []);
  assert.equal(got.length, 0);
  assert.equal(host.connects, 0);
});

// name, the list a click gives, further pages by id, the ids expected (null: over the limit),
// the pages that may be asked for
const many = (from, count) => Array.from({ length: count }, (_, i) => header(from + i));
const SELECTION_CASES = [
  ["a plain array", [header(1), header(2)], {}, [1, 2], []],
  ["one page", { id: null, messages: [header(1)] }, {}, [1], []],
  ["pages in order", { id: "A", messages: many(1, 2) },
    { A: { id: "B", messages: many(3, 1) }, B: { id: null, messages: many(4, 2) } },
    [1, 2, 3, 4, 5], ["A", "B"]],
  ["exactly the limit", { id: "A", messages: many(1, 600) }, { A: { id: null, messages: many(601, 400) } },
    Array.from({ length: 1000 }, (_, i) => i + 1), ["A"]],
  ["over the limit stops reading", { id: "A", messages: many(1, 600) },
    { A: { id: "B", messages: many(601, 401) }, B: { id: null, messages: many(1002, 5) } }, null, ["A"]],
  ["an array over the limit", many(1, 1001), {}, null, []],
];

for (const [name, selected, pages, ids, asked] of SELECTION_CASES) {
  test(`selection: ${name}`, async () => {
    const messenger = fakeMessenger(fakeHost([]), { pages });
    const got = await load().vorrelSelection(messenger, selected);
    assert.deepEqual(got === null ? null : got.map((h) => h.id), ids);
    assert.deepEqual(messenger.asked.continueList, asked);
  });
}

// Sizes around the chunk of 3 * 8192 bytes, where a wrong join would show.
for (const size of [0, 1, 2, 3, 24575, 24576, 24577, 24578, 100000]) {
  test(`base64 of ${size} bytes`, async () => {
    const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 131 + 7) % 256);
    const send = load();
    const got = await send.vorrelBase64({ arrayBuffer: async () => bytes.buffer });
    assert.equal(got, Buffer.from(bytes).toString("base64"));
  });
}

test("report: lines are counted, the set-up hint only when Vorrel was not reached", () => {
  const send = load();
  const refused = Array.from({ length: 31 }, (_, i) => ({ subject: `S${i}`, reason: "no" }));
  const report = send.vorrelReport(refused);
  assert.equal(report.heading, "31 messages were not sent to Vorrel.");
  assert.equal(report.lines.length, 31);
  assert.equal(report.lines[0], "\u201cS0\u201d: no");
  assert.equal(report.lines[30], "... and 1 more.");
  assert.deepEqual([...report.hints], []);

  const one = send.vorrelReport([{ subject: "S", reason: "gone", unreachable: true }]);
  assert.equal(one.heading, "1 message was not sent to Vorrel.");
  assert.equal(one.hints.length, 1);
  assert.match(one.hints[0], /vorrel-mail --install-thunderbird/);
});

// The background page as Thunderbird loads it (both scripts), with the listeners it adds caught.
function startBackground(host, { displayed = [], failingWindows = 0 } = {}) {
  const messenger = fakeMessenger(host);
  const listeners = {};
  const on = (name) => ({ addListener: (f) => (listeners[name] = f) });
  const shown = [];
  const menus = [];
  let windowsToFail = failingWindows;
  Object.assign(messenger.runtime, {
    onInstalled: on("installed"),
    getURL: (path) => `moz-extension://vorrel/${path}`,
  });
  messenger.menus = {
    onClicked: on("menu"),
    removeAll: async () => menus.splice(0),
    create: (properties) => menus.push(properties),
  };
  messenger.messageDisplayAction = { onClicked: on("button") };
  messenger.messageDisplay = {
    async getDisplayedMessages() {
      if (displayed instanceof Error) {
        throw displayed;
      }
      return displayed;
    },
  };
  messenger.windows = {
    async create(properties) {
      if (windowsToFail > 0) {
        windowsToFail -= 1;
        throw new Error("no window");
      }
      const [address, report] = properties.url.split("#");
      assert.equal(address, "moz-extension://vorrel/report.html");
      shown.push(JSON.parse(decodeURIComponent(report)));
    },
  };
  const queue = new Function("messenger", `${source}\n${background}\nreturn () => vorrelQueue;`)(
    messenger
  );
  return { listeners, shown, menus, settled: () => queue() };
}

const menuClick = (...ids) => ({
  menuItemId: "send-to-vorrel",
  selectedMessages: { id: null, messages: ids.map(header) },
});

test("background: the menu entry is made on install", async () => {
  const page = startBackground(fakeHost([]));
  await page.listeners.installed({ reason: "install" });
  await page.listeners.installed({ reason: "update" });
  assert.deepEqual(page.menus, [
    { id: "send-to-vorrel", title: "Send to Vorrel...", contexts: ["message_list"] },
  ]);
});

// name, the host's steps, the clicks, what the host receives, the reports shown (heading, lines)
const CLICK_CASES = [
  ["three selected, all stored", [OK, OK, OK], [menuClick(1, 2, 3)],
    ["raw 1", "raw 2", "raw 3"], []],
  ["the toolbar button sends the shown message", [OK], ["button"], ["raw 9"], []],
  ["another extension's menu entry is not ours", [],
    [{ menuItemId: "other", selectedMessages: { messages: [header(1)] } }], [], []],
  ["Vorrel not set up: every message is named", ["absent"], [menuClick(1, 2, 3)], [],
    [["3 messages were not sent to Vorrel.", 3, 1]]],
  ["a refusal is reported", [OK, { ok: false, error: "No such user." }], [menuClick(1, 2)],
    ["raw 1", "raw 2"], [["1 message was not sent to Vorrel.", 1, 0]]],
  ["two clicks take turns", [OK, OK, OK, OK], [menuClick(1, 2), menuClick(3, 4)],
    ["raw 1", "raw 2", "raw 3", "raw 4"], []],
  ["too many selected: nothing is sent", [],
    [{ menuItemId: "send-to-vorrel", selectedMessages: { messages: many(1, 1001) } }],
    [], [["Nothing was sent to Vorrel.", 1, 0]]],
];

for (const [name, steps, clicks, received, reports] of CLICK_CASES) {
  test(`background: ${name}`, async () => {
    const host = fakeHost([...steps]);
    const page = startBackground(host, { displayed: [header(9)] });
    for (const click of clicks) {
      if (click === "button") {
        page.listeners.button({ id: 4 }, {});
      } else {
        page.listeners.menu(click, {});
      }
    }
    await page.settled();
    assert.deepEqual(host.requests, received);
    assert.equal(host.overlaps, 0);
    assert.deepEqual(
      page.shown.map((r) => [r.heading, r.lines.length, r.hints.length]),
      reports
    );
  });
}

test("background: a report that cannot be shown does not stop later clicks", async () => {
  const host = fakeHost(["absent", OK]);
  const page = startBackground(host, { failingWindows: 2 });
  const errors = [];
  const error = console.error;
  console.error = (...args) => errors.push(args);
  try {
    page.listeners.menu(menuClick(1), {});
    page.listeners.menu(menuClick(2), {});
    await page.settled();
  } finally {
    console.error = error;
  }
  assert.deepEqual(host.requests, ["raw 2"]);
  assert.equal(errors.length, 1);
});

test("background: a click that fails before sending says so", async () => {
  const host = fakeHost([]);
  const page = startBackground(host, { displayed: new Error("No message is shown.") });
  page.listeners.button({ id: 4 }, {});
  await page.settled();
  assert.equal(host.connects, 0);
  assert.deepEqual(
    page.shown.map((r) => [r.heading, [...r.lines]]),
    [["Sending to Vorrel stopped.", ["No message is shown."]]]
  );
});
