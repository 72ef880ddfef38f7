"use strict";
// Hands mail messages to Vorrel's mail program over native messaging, one after the other.
// Plain script without side effects, so that the tests can run it under node with a stand-in
// for the mail client's API.

const VORREL_HOST = "vorrel_mail";
// Each message opens a dialog of its own; past this many, a click is more likely a slip than
// a wish to answer a thousand dialogs.
const VORREL_MAX_MESSAGES = 1000;
// The report window lists this many messages and counts the rest, so that its address stays short.
const VORREL_REPORT_LINES = 30;

// A multiple of 3, so that the base64 of the chunks joined is the base64 of the whole.
const BASE64_CHUNK = 3 * 8192;

async function vorrelBase64(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const parts = [];
  for (let at = 0; at < bytes.length; at += BASE64_CHUNK) {
    const chunk = bytes.subarray(at, at + BASE64_CHUNK);
    parts.push(btoa(String.fromCharCode.apply(null, chunk)));
  }
  return parts.join("");
}

// One port for a whole click: each request waits for its answer before the next is sent, so
// the dialogs come one after the other. A port that disconnects fails the waiting request and
// every later one.
function vorrelConnect(runtime) {
  const port = runtime.connectNative(VORREL_HOST);
  let waiting = null;
  let lost = null;
  port.onMessage.addListener((answer) => {
    const request = waiting;
    waiting = null;
    if (request) {
      request.resolve(answer);
    }
  });
  port.onDisconnect.addListener((p) => {
    const why = (p && p.error && p.error.message) || "the program ended without an answer";
    lost = new Error(why);
    const request = waiting;
    waiting = null;
    if (request) {
      request.reject(lost);
    }
  });
  return {
    request(body) {
      if (lost) {
        return Promise.reject(lost);
      }
      return new Promise((resolve, reject) => {
        waiting = { resolve, reject };
        try {
          port.postMessage(body);
        } catch (e) {
          waiting = null;
          reject(e);
        }
      });
    },
    close() {
      if (!lost) {
        lost = new Error("closed");
        port.disconnect();
      }
    },
  };
}

// A dialog the user cancelled is an answer, not a failure; a refusal that Vorrel showed in a
// window of its own has been read already.
function vorrelRefusal(answer) {
  if (answer && typeof answer === "object") {
    if (answer.ok === true || answer.cancelled === true || answer.shown === true) {
      return null;
    }
    if (typeof answer.error === "string" && answer.error !== "") {
      return answer.error;
    }
  }
  return "Vorrel gave an answer that could not be read.";
}

function vorrelSubject(header) {
  return (header && header.subject) || "(no subject)";
}

// Sends each message in turn; returns what was not stored, as { subject, reason }, so that no
// message goes missing without the user being told.
async function vorrelSend(messenger, headers) {
  const failures = [];
  if (headers.length === 0) {
    return failures;
  }
  const host = vorrelConnect(messenger.runtime);
  try {
    for (let i = 0; i < headers.length; ++i) {
      const subject = vorrelSubject(headers[i]);
      let message;
      try {
        const file = await messenger.messages.getRaw(headers[i].id, { data_format: "File" });
        message = await vorrelBase64(file);
      } catch (e) {
        failures.push({ subject, reason: `The message could not be read: ${e.message}` });
        continue;
      }
      let answer;
      try {
        answer = await host.request({ message });
      } catch (e) {
        const reason = `Vorrel could not be reached: ${e.message}`;
        for (const rest of headers.slice(i)) {
          failures.push({ subject: vorrelSubject(rest), reason, unreachable: true });
        }
        break;
      }
      const refusal = vorrelRefusal(answer);
      if (refusal !== null) {
        failures.push({ subject, reason: refusal });
      }
    }
  } finally {
    host.close();
  }
  return failures;
}

// The messages of a click, following a message list's further pages (Thunderbird gives a plain
// array in some places and a paged list in others). Returns null when there are more than the
// limit, without reading further.
async function vorrelSelection(messenger, selected) {
  if (Array.isArray(selected)) {
    return selected.length > VORREL_MAX_MESSAGES ? null : selected;
  }
  const headers = [];
  let page = selected;
  while (page) {
    headers.push(...(page.messages || []));
    if (headers.length > VORREL_MAX_MESSAGES) {
      return null;
    }
    page = page.id ? await messenger.messages.continueList(page.id) : null;
  }
  return headers;
}

// What the report window shows: a heading and one line per message, kept short.
function vorrelReport(failures) {
  const lines = failures
    .slice(0, VORREL_REPORT_LINES)
    .map((f) => `\u201c${f.subject}\u201d: ${f.reason}`);
  if (failures.length > VORREL_REPORT_LINES) {
    lines.push(`... and ${failures.length - VORREL_REPORT_LINES} more.`);
  }
  const hints = [];
  if (failures.some((f) => f.unreachable)) {
    hints.push(
      "If Vorrel's mail program is not set up for Thunderbird yet, run " +
        "\u201cvorrel-mail --install-thunderbird\u201d once and restart Thunderbird."
    );
  }
  const heading =
    failures.length === 1
      ? "1 message was not sent to Vorrel."
      : `${failures.length} messages were not sent to Vorrel.`;
  return { heading, lines, hints };
}

function vorrelTooMany() {
  return {
    heading: "Nothing was sent to Vorrel.",
    lines: [`More than ${VORREL_MAX_MESSAGES} messages are selected; select fewer and try again.`],
    hints: [],
  };
}
