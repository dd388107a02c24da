-- Client version 003: as version 002 for couriers FED or 03 with service
-- level ONX or 02, moving to KSN only, and answering with a message instead
-- of raising. Every early end after the order was read leaves the unit with
-- its order's service level. Returns '' when there is nothing to tell.
CREATE OR REPLACE FUNCTION SP_SETDUSERVICELEVEL_QDM_003(ihuid integer)
RETURNS varchar
LANGUAGE plpgsql
AS $$
DECLARE
    vfromregion        varchar;
    vlines             integer;
    vcodes             integer;
    vorderid           integer;
    vcouriername       varchar;
    vorderservicelevel integer;
    vslcode            varchar;
    vpostalcode        varchar;
    vcreatedate        timestamp;
    vpriority          integer;
    vweight            double precision;
    vcube              double precision;
    vnewcourierid      integer;
    vdestregion        integer;
    vcouriercount      integer;
    vservicelevel      integer;
BEGIN
    IF upper(coalesce((SELECT k.KEY_VALUE FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'CALCULATE_DU_SERVICELEVEL'), '')) = 'FALSE' THEN
        RETURN '';
    END IF;
    vfromregion := upper(trim(coalesce((SELECT k.KEY_VALUE FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'SERVICELEVEL_FROM_REGION'), '')));
    IF vfromregion IN ('0', '') THEN
        RETURN '';
    END IF;

    SELECT o.ORDERID, c.COURIERNAME, o.SERVICELEVELID, s.SERVICELEVELCODE, trim(o.DESTPOSTALCODE), o.CREATEDATE, o.PRIORITY
      INTO vorderid, vcouriername, vorderservicelevel, vslcode, vpostalcode, vcreatedate, vpriority
      FROM HULINE l
      JOIN ORDERLINE ol ON ol.ORDERLINEID = l.ORDERLINEID
      JOIN ORDERHEADER o ON o.ORDERID = ol.ORDERID
      LEFT JOIN COURIERS c ON c.COURIERID = o.COURIERID
      LEFT JOIN SERVICELEVELS s ON s.SERVICELEVELID = o.SERVICELEVELID
     WHERE l.HUID = ihuid
     ORDER BY nullif(trim(o.DESTPOSTALCODE), '') IS NULL, o.ORDERID
     LIMIT 1;
    IF vorderid IS NULL THEN
        RETURN '';
    END IF;
    SELECT h.HUWEIGHT, d.DIMCUBE
      INTO vweight, vcube
      FROM HUHEADER h
      LEFT JOIN DIMENSIONS d ON d.DIMENSIONID = h.DIMENSIONID
     WHERE h.HUID = ihuid;

    IF NOT (coalesce(vcouriername, '') IN ('FED', '03') AND coalesce(vslcode, '') IN ('ONX', '02')) THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN '';
    END IF;

    SELECT count(*), count(DISTINCT nullif(trim(o.DESTPOSTALCODE), ''))
      INTO vlines, vcodes
      FROM HULINE l
      JOIN ORDERLINE ol ON ol.ORDERLINEID = l.ORDERLINEID
      JOIN ORDERHEADER o ON o.ORDERID = ol.ORDERID
     WHERE l.HUID = ihuid;
    IF vcodes = 0 THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN 'No postal codes found in courier locations for DU.';
    ELSIF vcodes > 1 THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN 'Multiple postal codes found in courier locations for DU.';
    END IF;

    SELECT c.COURIERID, cl.COURIERREGIONID
      INTO vnewcourierid, vdestregion
      FROM COURIERLOCATIONS cl
      JOIN COURIERS c ON c.COURIERID = cl.COURIERID
     WHERE trim(cl.POSTALCODE) = vpostalcode AND c.COURIERNAME = 'KSN'
     ORDER BY cl.COURIERLOCATIONID
     LIMIT 1;
    SELECT count(DISTINCT cl.COURIERID)
      INTO vcouriercount
      FROM COURIERLOCATIONS cl
     WHERE trim(cl.POSTALCODE) = vpostalcode;
    IF coalesce(vcouriercount, 0) = 0 THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN 'Postal code not found in courier locations for OTD/KSN. HU service level = Order service level';
    ELSIF vcouriercount > 1 THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN 'Postal code exists in multiple courier locations. HU service level = Order service level';
    END IF;

    IF vcreatedate > current_date + time '12:00' OR vpriority IS DISTINCT FROM 2 THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN '';
    END IF;

    SELECT s.SERVICELEVELID
      INTO vservicelevel
      FROM COURIER_REGION_SERVICELEVELS s
      JOIN COURIERREGIONS r ON r.COURIERREGIONID = s.REGIONID
     WHERE r.COURIERID = vnewcourierid AND upper(trim(r.REGIONNAME)) = vfromregion
       AND s.TOREGIONID = vdestregion AND s.SERVICELEVELID IS NOT NULL
       AND vweight BETWEEN s.MINWEIGHT AND s.MAXWEIGHT
       AND vcube <= s.CUBE
     ORDER BY s.SERVICELEVELID
     LIMIT 1;
    IF vservicelevel IS NULL THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN 'HUs weight/cube not in range. HU service level = Order service level';
    END IF;

    UPDATE HUHEADER SET SERVICELEVELID = vservicelevel WHERE HUID = ihuid;
    UPDATE ORDERHEADER SET COURIERID = vnewcourierid, SERVICELEVELID = vservicelevel WHERE ORDERID = vorderid;
    RETURN '';
END
$$;
