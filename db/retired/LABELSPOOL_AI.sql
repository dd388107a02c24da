-- The label queue once woke the print service with a notification on every insert.
-- The upgrade makes it on the way (an older database passes through that shape) and
-- drops it again; the installer does not run this file.
CREATE OR REPLACE FUNCTION LABELSPOOL_NOTIFY() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('print_label', NEW.SPOOLID::text);
    RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER LABELSPOOL_AI AFTER INSERT ON LABELSPOOL FOR EACH ROW
    EXECUTE FUNCTION LABELSPOOL_NOTIFY();
