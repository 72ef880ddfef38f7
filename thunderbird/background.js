"use strict";
// The background is an event page: listeners are added at the top level, so that Thunderbird
// finds them when it starts the page again for a click.

const VORREL_MENU = "send-to-vorrel";

messenger.runtime.onInstalled.addListener(async () => {
  // An update keeps the menus of the version before; start from none.
  await messenger.menus.removeAll();
  messenger.menus.create({
    id: VORREL_MENU,
    title: "Send to Vorrel...",
    contexts: ["message_list"],
  });
});

// The report is a small window of the extension's own rather than a notification: it needs no
// permission, stays until it is read, and can name every message that was not stored.
async function vorrelShow(report) {
  const address = messenger.runtime.getURL("report.html");
  await messenger.windows.create({
    type: "popup",
    url: `${address}#${encodeURIComponent(JSON.stringify(report))}`,
    width: 560,
    height: 360,
  });
}

async function vorrelSendAndReport(selected) {
  const headers = await vorrelSelection(messenger, selected);
  if (headers === null) {
    await vorrelShow(vorrelTooMany());
    return;
  }
  const failures = await vorrelSend(messenger, headers);
  if (failures.length > 0) {
    await vorrelShow(vorrelReport(failures));
  }
}

// One click at a time: the dialogs of a second click wait for those of the first.
let vorrelQueue = Promise.resolve();

function vorrelWhenFree(job) {
  // The chain never stays rejected, or every later click would be skipped.
  vorrelQueue = vorrelQueue
    .then(job)
    .catch((e) =>
      vorrelShow({
        heading: "Sending to Vorrel stopped.",
        lines: [String(e && e.message)],
        hints: [],
      })
    )
    .catch((e) => console.error("Send to Vorrel:", e));
}

messenger.messageDisplayAction.onClicked.addListener((tab) => {
  vorrelWhenFree(async () =>
    vorrelSendAndReport(await messenger.messageDisplay.getDisplayedMessages(tab.id))
  );
});

messenger.menus.onClicked.addListener((info) => {
  if (info.menuItemId === VORREL_MENU) {
    vorrelWhenFree(() => vorrelSendAndReport(info.selectedMessages));
  }
});
